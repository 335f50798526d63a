// Test support: the editor's playback parts on a machine of the test's own: a soundtrack made
// by NewSong and AllocatePattern in the machine's DOS memory, the player, and the timer
// interrupt installed through the machine's DOS services, so that every tick takes the road a
// tick of the program takes.
#pragma once

#include <cstdint>

#include "editor/timer/timer_tick.h"
#include "pc/machine.h"
#include "player/player.h"
#include "song/soundtrack.h"

namespace timing {

inline constexpr uint16_t kMpuBase = 0x330;

// One note on track 0 in each of the first `rows` rows of pattern 0, at a fixed speed; the
// order list plays the pattern once and stops.
struct RowSong {
  uint8_t instrument = 0;  // an instrument byte: 0xF0 is the standard drum set
  uint8_t key = 60;        // MIDI key
  uint8_t keyStep = 0;     // the key of row r is key + r * keyStep
  uint8_t speed = 1;       // ticks per row
  int rows = 64;           // 1..64
};

// Runs the handler the program installed and keeps the latest lateness of any interrupt
// against its deadline.
struct WatchedInterrupt {
  pc::Machine* machine = nullptr;
  pc::InterruptHandler inner{};
  int64_t latestNs = 0;

  static void Entry(void* context) {
    auto& watched = *static_cast<WatchedInterrupt*>(context);
    const int64_t late =
        pc::MonotonicNs() - watched.machine->StartTimeNs() - watched.machine->NowNs();
    if (late > watched.latestNs) watched.latestNs = late;
    watched.inner();
  }
};

class PlaybackRig {
 public:
  // Builds the soundtrack; the machine's lock must be held by the caller (or the machine
  // deterministic).
  PlaybackRig(pc::Machine& machine, const RowSong& song);

  // The MPU-401 at kMpuBase into UART mode and the timer handler on vector 8 (the timer then
  // runs at the player's rate). False when either fails.
  bool Install();
  // Player.Start from entry 0 with the follow flag, as the structure editor starts it.
  void Start();

  // The interrupt that performs row `row`: the first tick after Start performs row 0.
  uint64_t InterruptOfRow(int row) const { return 1 + uint64_t(row) * song_.speed; }
  // The ideal time of interrupt `n` after the timer was installed, from the tick grid alone.
  static int64_t InterruptNs(uint64_t n) {
    return int64_t(__int128(n) * player::kFastDivisor * 1'000'000'000 / pc::kTimerClockHz);
  }

  pc::Machine& machine;
  song::Soundtrack soundtrack;
  player::Player player;
  editor::StructureEditorState structure;
  editor::PatternEditorState pattern;
  editor::TimerTick timer;

 private:
  RowSong song_;
};

}  // namespace timing
