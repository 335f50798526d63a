// One playback run of a soundtrack from the command line: the timer interrupt handler that
// drives the player at the editor's tick rate and decides when the run is over (a Stop entry,
// the requested number of loops, a time limit, an illegal jump).
//
// A loop counts each time the player says a row tick went back (Player::Step): a Go-to entry
// followed, or a pattern played alone started again at row 0. The loop that reaches the
// requested count is not taken: the player is told to stop there instead, before the row
// sounds.
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "player/player.h"

namespace cli {

enum class RunEnd {
  Playing,      // not over yet
  StopEntry,    // the structure's Stop entry (or past its last entry)
  Loops,        // the requested number of loops was played
  TimeLimit,    // --max-seconds
  IllegalJump,  // "Don't jump to illegal position!"
  Interrupted,  // Ctrl+C
};

struct RunLimits {
  int loops = 1;       // at least 1
  int64_t maxNs = -1;  // machine time after Start at which the run stops; negative: no limit
};

// Where a run starts: an entry of the structure (followed from there), or one pattern alone as
// the pattern editor plays it (entry 127, transpose 0, follow flag 0).
struct StartPoint {
  uint16_t entry = 0;
  int pattern = -1;  // >= 0: play this pattern alone
};

class SongRun {
 public:
  SongRun(pc::Machine& machine, player::Player& player, RunLimits limits);
  SongRun(const SongRun&) = delete;
  SongRun& operator=(const SongRun&) = delete;

  // Puts the handler on vector 8 and the timer at the editor's rate (divisor 0x8000).
  void Install();
  // Writes the pattern slot when a pattern plays alone, then Player::Start. The player's song
  // and pattern blocks must be set. Caller holds the interrupt lock.
  void Start(::song::SongHeader& header, const StartPoint& start, uint16_t gmMode);
  // Ends the run from the main flow (Ctrl+C): Player::Stop if it still plays.
  void StopNow(RunEnd why);

  pc::InterruptHandler Handler() { return pc::InterruptHandler{&SongRun::Entry, this}; }
  void TimerInterrupt();

  RunEnd End() const { return end_; }
  bool Over() const { return end_ != RunEnd::Playing; }
  int RowsPlayed() const { return rowsPlayed_; }
  int LoopsPlayed() const { return loops_; }
  // The interrupt at which the run ended (0 before it ends).
  uint64_t EndInterrupt() const { return endInterrupt_; }
  // The entry and row of the last row played, for the progress line.
  uint16_t LastEntry() const { return lastEntry_; }
  uint16_t LastRow() const { return lastRow_; }
  // Machine time at Start.
  int64_t StartNs() const { return startNs_; }

 private:
  static void Entry(void* context) { static_cast<SongRun*>(context)->TimerInterrupt(); }
  // The player's part of an interrupt: one tick and what it ends.
  void PlayTick();
  void Finish(RunEnd why);

  pc::Machine& machine_;
  player::Player& player_;
  RunLimits limits_;
  RunEnd end_ = RunEnd::Playing;
  int rowsPlayed_ = 0;
  int loops_ = 0;
  uint64_t endInterrupt_ = 0;
  int64_t startNs_ = 0;
  uint16_t lastEntry_ = 0;
  uint16_t lastRow_ = 0;
};

}  // namespace cli
