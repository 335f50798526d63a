#include "player/timer_tick.h"

#include "pc/dos_api/dos_calls.h"
#include "pc/keyboard.h"

namespace player {
namespace {

constexpr uint8_t kRateGeneratorCommand = 0x34;  // channel 0, low then high byte, mode 2
constexpr uint8_t kEndOfInterruptCommand = 0x20;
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

void ProgramTimer(pc::PortBus& ports, uint16_t divisor) {
  ports.Out(pc::Pit::kCommandPort, kRateGeneratorCommand);
  ports.Out(pc::Pit::kChannel0Port, uint8_t(divisor));
  ports.Out(pc::Pit::kChannel0Port, uint8_t(divisor >> 8));
}

void EndOfInterrupt(pc::PortBus& ports) {
  ports.Out(pc::Pic::kCommandPort, kEndOfInterruptCommand);
}

bool TimerTick::TimerInstall() {
  pc::DosResult previous = pc::dos::GetVector(dos_, pc::kTimerVector);
  if (previous.carry) return false;
  previousTimerHandler = previous.handler;
  if (pc::dos::SetVector(dos_, pc::kTimerVector, Handler()).carry) return false;
  ProgramTimer(ports_, kFastDivisor);
  chainToggle = 0;
  return true;
}

bool TimerTick::TimerRemove() {
  bool restored = !pc::dos::SetVector(dos_, pc::kTimerVector, previousTimerHandler).carry;
  ProgramTimer(ports_, 0);  // 65536: the usual 18.2 Hz
  return restored;
}

void TimerTick::ClearChannelGrid() {
  player::ClearChannelGrid(TextPage());
}

void TimerTick::TimerInterrupt() {
  // The previous handler (the BIOS clock) keeps its usual rate by running on every second
  // interrupt; it acknowledges the interrupt controller itself on those.
  chainToggle ^= 1;
  bool chained = chainToggle == 1;
  if (chained) previousTimerHandler();

  uint8_t* page = TextPage();
  if (player_.playing == kPlaying) {
    // While Alt is held every row lasts at most two ticks.
    if ((memory_.Read8(pc::kShiftFlagsAddress) & pc::kAlt) && player_.tickCountdown >= 2) {
      player_.tickCountdown = kFastForwardTicks;
    }
    if (player_.Tick() == TickResult::IllegalJump) {
      player_.Stop();
      WriteMessage(page, kIllegalJumpRow, kIllegalJumpColumn, kIllegalJumpText);
    } else {
      WriteMessage(page, kIllegalJumpRow, kIllegalJumpColumn, kBlankMessage);
    }
    if (pattern_.traceMode) Trace();
    if (!pattern_.drawing) drawPatternView();
    if (!structure_.structureDrawing) drawStructureView();
    WriteMessage(page, kOutOfChannelsRow, kOutOfChannelsColumn,
                 player_.channelMap.outOfChannels == 1 ? kOutOfChannelsText : kBlankMessage);
  }
  DrawChannelGrid(page, player_.trace);
  meter.Update(page, player_.meterVelocity);
  everyInterrupt();
  if (!chained) EndOfInterrupt(ports_);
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

}  // namespace player
