#include "cli/song_run.h"

#include "player/timer_tick.h"
#include "song/song_header.h"

namespace cli {
namespace {

constexpr uint8_t kRateGeneratorCommand = 0x34;  // channel 0, low then high byte, mode 2
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint16_t kLastEntry = ::song::kOrderEntries - 1;

}  // namespace

SongRun::SongRun(pc::Machine& machine, player::Player& player, RunLimits limits)
    : machine_(machine), player_(player), limits_(limits) {
  if (limits_.loops < 1) limits_.loops = 1;
}

void SongRun::Install() {
  machine_.vectors.Set(pc::kTimerVector, Handler());
  machine_.ports.Out(pc::Pit::kCommandPort, kRateGeneratorCommand);
  machine_.ports.Out(pc::Pit::kChannel0Port, uint8_t(player::kFastDivisor));
  machine_.ports.Out(pc::Pit::kChannel0Port, uint8_t(player::kFastDivisor >> 8));
}

void SongRun::Start(::song::SongHeader& header, const StartPoint& start, uint16_t gmMode) {
  uint16_t entry = start.entry;
  uint16_t follow = 1;
  if (start.pattern >= 0) {
    header.orderEntry(::song::kPatternPlaySlot) = uint8_t(start.pattern);
    header.orderTranspose(::song::kPatternPlaySlot) = 0;
    entry = ::song::kPatternPlaySlot;
    follow = 0;
  }
  end_ = RunEnd::Playing;
  rowsPlayed_ = 0;
  loops_ = 0;
  lastEntry_ = entry;
  lastRow_ = 0;
  startNs_ = machine_.NowNs();
  player_.Start(entry, follow, player_.port.Base(), gmMode);
  if (player_.playing != player::kPlaying) Finish(RunEnd::StopEntry);
}

void SongRun::Finish(RunEnd why) {
  if (end_ != RunEnd::Playing) return;
  end_ = why;
  endInterrupt_ = machine_.InterruptCount();
}

void SongRun::StopNow(RunEnd why) {
  if (player_.playing == player::kPlaying) player_.Stop();
  Finish(why);
}

// Walks the order list as the coming row tick will, reading only: Go-to entries, and the End
// Pattern commands of the row about to be read. It ends where the tick would play a row, stop,
// or give up with an illegal jump; only the first counts.
bool SongRun::RowTickLoops() const {
  const ::song::SongHeader& song = *player_.song;
  uint16_t position = player_.orderPos;
  uint16_t row = player_.row;
  bool back = false;
  for (int steps = 0; steps < player::kMaxSteps;) {
    uint8_t entry = position <= kLastEntry ? song.orderEntry(position) : ::song::kOrderStop;
    if (entry == ::song::kOrderStop) return false;
    if (entry == ::song::kOrderGoTo) {
      uint8_t target = song.orderTranspose(position);
      if (target > position) return false;
      position = target;
      back = true;
      ++steps;
      continue;
    }
    if (!player_.PatternPlayable(entry)) return false;
    if (!player_.followOrder && row == 0) back = true;
    const uint8_t* block = player_.patternBlocks[entry];
    bool endPattern = false;
    for (int track = 0; track < ::song::kTracks && !endPattern; ++track) {
      uint8_t effect =
          block[::song::pattern::CellOffset(track, ::song::pattern::Plane::Effect, row)];
      endPattern = (effect & 0x0F) == 0x0F;
    }
    if (!endPattern) return back;
    if (player_.followOrder) ++position;
    row = 0;
    ++steps;
  }
  return false;
}

// Runs on the timer thread in real time: it only reads and writes the player and its own
// counters, and sends through the player's port; nothing allocates or waits.
void SongRun::TimerInterrupt() {
  machine_.ports.Out(pc::Pic::kCommandPort, kEndOfInterrupt);
  if (end_ != RunEnd::Playing || player_.playing != player::kPlaying) return;
  if (limits_.maxNs >= 0 && machine_.NowNs() - startNs_ >= limits_.maxNs) {
    StopNow(RunEnd::TimeLimit);
    return;
  }
  const bool rowTick = player_.tickCountdown <= 1;
  if (rowTick && rowsPlayed_ > 0 && RowTickLoops() && ++loops_ >= limits_.loops) {
    StopNow(RunEnd::Loops);
    return;
  }
  if (player_.Tick() == player::TickResult::IllegalJump) {
    StopNow(RunEnd::IllegalJump);
    return;
  }
  if (player_.playing != player::kPlaying) {
    Finish(RunEnd::StopEntry);
    return;
  }
  if (rowTick) {
    ++rowsPlayed_;
    // The row just played: the row counter has moved on, and at the end of a followed pattern
    // so has the entry.
    lastRow_ = uint16_t((player_.row + ::song::kRows - 1) % ::song::kRows);
    lastEntry_ = (player_.row == 0 && player_.followOrder) ? uint16_t(player_.orderPos - 1)
                                                           : player_.orderPos;
  }
}

}  // namespace cli
