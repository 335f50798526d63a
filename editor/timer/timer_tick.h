// The timer interrupt: channel 0 at twice the usual rate, the previous handler chained at the
// usual one, the player's tick and the live displays.
#pragma once

#include <cstdint>

#include "editor/editor_cursors.h"
#include "editor/timer/live_displays.h"
#include "pc/dos.h"
#include "pc/memory.h"
#include "pc/port_bus.h"
#include "pc/timer.h"
#include "player/player.h"
#include "player/timer_program.h"

namespace editor {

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
  player::Player& player;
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
  // Before the player's tick, at every interrupt: the transport of an outside clock the timer
  // follows; unset, nothing.
  ViewHook beforeTick;
  // The interrupts the row in play lasts (the speed, or fewer under fast-forward), as the
  // last interrupt found it: a followed clock spreads them over the row's six clocks.
  uint8_t rowTicks = 6;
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
  player::Player& player_;
  StructureEditorState& structure_;
  PatternEditorState& pattern_;
};

}  // namespace editor
