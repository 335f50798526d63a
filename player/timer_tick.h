// The timer interrupt: channel 0 at twice the usual rate, the previous handler chained at the
// usual one, the player's tick and the live displays.
#pragma once

#include <cstdint>

#include "pc/dos.h"
#include "pc/memory.h"
#include "pc/port_bus.h"
#include "pc/timer.h"
#include "player/editor_cursors.h"
#include "player/live_displays.h"
#include "player/player.h"

namespace player {

// 1.193182 MHz / 32768: about 36.41 interrupts a second, one every 27.46 ms.
inline constexpr uint16_t kFastDivisor = 0x8000;

// Programs the timer's channel 0 as a rate generator with `divisor` (0: 65536, the usual
// 18.2 Hz), as the program does through the timer's ports.
void ProgramTimer(pc::PortBus& ports, uint16_t divisor);
// Tells the interrupt controller that the interrupt in service is done.
void EndOfInterrupt(pc::PortBus& ports);

// A redraw the main screen fills in later; unset, the interrupt draws nothing.
struct ViewHook {
  void (*draw)(void* context) = nullptr;
  void* context = nullptr;
  void operator()() const {
    if (draw) draw(context);
  }
};

struct TimerTickParts {
  pc::Memory& memory;  // the text page at B800 and the BIOS shift flags
  pc::PortBus& ports;
  pc::DosCaller& dos;  // vector services 35h and 25h
  Player& player;
  StructureEditorState& structure;
  PatternEditorState& pattern;
};

class TimerTick {
 public:
  explicit TimerTick(const TimerTickParts& parts);
  TimerTick(const TimerTick&) = delete;
  TimerTick& operator=(const TimerTick&) = delete;

  // Both report whether DOS carried out the vector requests; install and remove alternate.
  bool TimerInstall();
  bool TimerRemove();
  void TimerInterrupt();
  void ClearChannelGrid();

  pc::InterruptHandler Handler() { return pc::InterruptHandler{&TimerTick::Entry, this}; }

  ViewHook drawPatternView;
  ViewHook drawStructureView;
  // The editor's own work that follows the clock, at every interrupt, playing or not, after the
  // live displays (the time its words stay on the message line); unset, nothing.
  ViewHook everyInterrupt;
  pc::InterruptHandler previousTimerHandler{};
  uint8_t chainToggle = 0;
  NoteMeter meter;

 private:
  static void Entry(void* context) { static_cast<TimerTick*>(context)->TimerInterrupt(); }
  void Trace();
  uint8_t* TextPage() { return memory_.At(pc::kTextSegment); }

  pc::Memory& memory_;
  pc::PortBus& ports_;
  pc::DosCaller& dos_;
  Player& player_;
  StructureEditorState& structure_;
  PatternEditorState& pattern_;
};

}  // namespace player
