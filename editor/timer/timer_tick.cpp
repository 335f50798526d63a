#include "editor/timer/timer_tick.h"

#include <algorithm>

#include "pc/dos_api/dos_calls.h"
#include "pc/keyboard.h"

namespace editor {
namespace {

constexpr uint8_t kFastForwardTicks = 2;
constexpr uint16_t kLastTracedLine = 7;

}  // namespace

TimerTick::TimerTick(const TimerTickParts& parts)
    : memory_(parts.memory),
      ports_(parts.ports),
      dos_(parts.dos),
      player_(parts.player),
      structure_(parts.structure),
      pattern_(parts.pattern) {}

bool TimerTick::TimerInstall() {
  pc::DosResult previous = pc::dos::GetVector(dos_, pc::kTimerVector);
  if (previous.carry) return false;
  previousTimerHandler = previous.handler;
  if (pc::dos::SetVector(dos_, pc::kTimerVector, Handler()).carry) return false;
  player::ProgramTimer(ports_, player::kFastDivisor);
  chainToggle = 0;
  return true;
}

bool TimerTick::TimerRemove() {
  bool restored = !pc::dos::SetVector(dos_, pc::kTimerVector, previousTimerHandler).carry;
  player::ProgramTimer(ports_, 0);  // 65536: the usual 18.2 Hz
  return restored;
}

void TimerTick::ClearChannelGrid() {
  editor::ClearChannelGrid(TextPage());
}

void TimerTick::TimerInterrupt() {
  // The previous handler (the BIOS clock) keeps its usual rate by running on every second
  // interrupt; it acknowledges the interrupt controller itself on those.
  chainToggle ^= 1;
  bool chained = chainToggle == 1;
  if (chained) previousTimerHandler();

  beforeTick();
  uint8_t* page = TextPage();
  bool fastForward = false;
  if (player_.Playing()) {
    // While Alt is held every row lasts at most two ticks.
    fastForward = (memory_.Read8(pc::kShiftFlagsAddress) & pc::kAlt) != 0;
    if (fastForward && player_.tickCountdown >= 2) {
      player_.tickCountdown = kFastForwardTicks;
    }
    if (player_.Tick() == player::TickResult::IllegalJump) {
      player_.Stop();
      WriteMessage(page, kIllegalJumpRow, kIllegalJumpColumn, player::kIllegalJumpText);
    } else {
      WriteMessage(page, kIllegalJumpRow, kIllegalJumpColumn, kBlankMessage);
    }
    if (pattern_.traceMode) Trace();
    if (!pattern_.drawing) drawPatternView();
    if (!structure_.structureDrawing) drawStructureView();
    WriteMessage(page, kOutOfChannelsRow, kOutOfChannelsColumn,
                 player_.channelMap.outOfChannels == 1 ? kOutOfChannelsText : kBlankMessage);
  }
  // After the row's messages, which the clocks between this interrupt and the next follow; and
  // while stopped too, at the last speed, as a receiver expects. The six clocks of a row are
  // spread over the interrupts it lasts: under fast-forward, two at most.
  rowTicks = fastForward ? std::min(player_.speed, kFastForwardTicks) : player_.speed;
  player_.clock.Interrupt(rowTicks);
  DrawChannelGrid(page, player_.trace);
  meter.Update(page, player_.meterVelocity);
  everyInterrupt();
  if (!chained) player::EndOfInterrupt(ports_);
}

void TimerTick::Trace() {
  // After a Stop entry or an illegal jump the entry last read is not a pattern: the pattern
  // view keeps the pattern it shows instead of being handed a pattern number that does not
  // exist.
  if (player_.PatternPlayable(player_.currentPattern)) {
    pattern_.shownPattern = player_.currentPattern;
    pattern_.cursorRow = uint8_t((player_.row - 1) & 63);
  }
  uint16_t position = player_.orderPos;
  // Entry 127 is the pattern editor's playing slot (and nothing lies beyond it): the structure
  // cursor stays where it is.
  if (position >= ::song::kPatternPlaySlot) return;
  if (position <= kLastTracedLine) {
    structure_.orderTop = 0;
    structure_.orderRow = uint8_t(position);
  } else {
    structure_.orderColumn = 0;
    structure_.orderRow = uint8_t(kLastTracedLine);
    structure_.orderTop = uint8_t(position - kLastTracedLine);
  }
}

}  // namespace editor
