#include "cli/song_run.h"

#include "player/timer_program.h"
#include "song/song_header.h"

namespace cli {

SongRun::SongRun(pc::Machine& machine, player::Player& player, RunLimits limits)
    : machine_(machine), player_(player), limits_(limits) {
  if (limits_.loops < 1) limits_.loops = 1;
}

void SongRun::Install() {
  machine_.vectors.Set(pc::kTimerVector, Handler());
  player::ProgramTimer(machine_.ports, player::kFastDivisor);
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
  player_.Start({.startPosition = entry,
                 .follow = follow,
                 .portAddress = player_.port.Base(),
                 .gmMode = gmMode});
  if (!player_.Playing()) Finish(RunEnd::StopEntry);
}

void SongRun::Finish(RunEnd why) {
  if (end_ != RunEnd::Playing) return;
  end_ = why;
  endInterrupt_ = machine_.InterruptCount();
}

void SongRun::StopNow(RunEnd why) {
  if (player_.Playing()) player_.Stop();
  Finish(why);
}

// Runs on the timer thread in real time: it only reads and writes the player and its own
// counters, and sends through the player's port; nothing allocates or waits.
void SongRun::TimerInterrupt() {
  player::EndOfInterrupt(machine_.ports);
  PlayTick();
  // After the row's messages, which the clocks between this interrupt and the next follow.
  player_.clock.Interrupt(player_.speed);
}

void SongRun::PlayTick() {
  if (end_ != RunEnd::Playing || !player_.Playing()) return;
  if (limits_.maxNs >= 0 && machine_.NowNs() - startNs_ >= limits_.maxNs) {
    StopNow(RunEnd::TimeLimit);
    return;
  }
  // The loop that reaches the count is not played: the player stops where it would go back.
  const bool lastLoop = loops_ + 1 >= limits_.loops;
  switch (player_.Step(lastLoop ? player::GoingBack::Stop : player::GoingBack::Play)) {
    case player::TickEvent::None:
      return;
    case player::TickEvent::IllegalJump:
      StopNow(RunEnd::IllegalJump);
      return;
    case player::TickEvent::Stopped:
      Finish(RunEnd::StopEntry);
      return;
    case player::TickEvent::StoppedAtGoingBack:
      ++loops_;
      Finish(RunEnd::Loops);
      return;
    case player::TickEvent::RowAfterGoingBack:
      ++loops_;
      break;
    case player::TickEvent::Row:
      break;
  }
  ++rowsPlayed_;
  // The row just played: the row counter has moved on, and at the end of a followed pattern
  // so has the entry.
  lastRow_ = uint16_t((player_.row + ::song::kRows - 1) % ::song::kRows);
  lastEntry_ =
      (player_.row == 0 && player_.followOrder) ? uint16_t(player_.orderPos - 1) : player_.orderPos;
}

}  // namespace cli
