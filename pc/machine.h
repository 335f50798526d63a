// The machine: one object owning every device of the PC the program runs on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "pc/clock_follower.h"
#include "pc/dos.h"
#include "pc/frontend.h"
#include "pc/host_notices.h"
#include "pc/keyboard.h"
#include "pc/machine_parts.h"
#include "pc/memory.h"
#include "pc/midi_input.h"
#include "pc/midi_port_chooser.h"
#include "pc/midi_router.h"
#include "pc/port_bus.h"
#include "pc/timer.h"
#include "pc/video.h"

namespace pc {

class TimerThread;

struct MachineConfig {
  // Deterministic: no timer thread and no wall clock; interrupts fire only through
  // FireTimerInterrupt (the script driver's "tick", a test).
  bool deterministic = true;
  DosConfig dos;
};

class Machine final : public MachineClock, public MainFlowWaits, public ChildRunner {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory memory;
  Vga vga;
  VideoBios video{memory, vga};
  Keyboard keyboard{memory};
  PortBus ports;
  Pit pit;
  Pic pic;
  InterruptVectors vectors;
  DosServices dos;
  MidiLog midiLog;
  // Words for the user from the host devices, taken by the program at its timer interrupt.
  HostNotices notices;
  // What a MIDI keyboard sends, from the input backend's thread (or the script driver).
  MidiInQueue midiIn;
  // The outside clock the timer follows while FollowingClock(): fed and asked by the timer
  // thread (deterministic: by the script driver), and read by the program's interrupt handler,
  // which runs on that same thread.
  ClockFollower follower;
  // The MIDI ports to choose from while the program runs, set by the run loop when the sound
  // devices offer them (null: there is no choice, as for the setup and most tests).
  MidiPortChooser* portChooser = nullptr;

  bool Deterministic() const { return deterministic_; }
  void SetFrontend(Frontend* frontend) { frontend_ = frontend; }
  Frontend* CurrentFrontend() const { return frontend_; }

  // --- The interrupt lock ("interrupts disabled"). The main flow holds it except while it
  // waits; the timer thread holds it for a whole handler.
  void EnterMainFlow();  // the calling thread becomes the main flow and takes the lock
  void LeaveMainFlow();
  bool MainFlowHoldsLock() const { return mainHolds_; }
  // Runs `wait` with the lock released (when the main flow holds it), and takes it back.
  void WithLockReleased(const std::function<void()>& wait);
  // A child program's run (DOS 4Bh): the lock released, the front-end told and polled.
  void RunChild(const ChildRun& child) override;
  // Runs `work` under the lock from code that does not hold it: a front-end inside one of the
  // main flow's waits copying the display or publishing the shift flags.
  template <class Work>
  void WithLock(Work&& work) {
    std::lock_guard<std::mutex> guard(lock_);
    work();
  }
  // Runs `work` under the lock from code that may or may not hold it: the main flow between its
  // waits holds it already and must not take it again; inside them it is free.
  template <class Work>
  void UnderInterruptLock(Work&& work) {
    if (MainFlowHoldsLock()) {
      work();
    } else {
      WithLock(work);
    }
  }

  // --- Waiting services of the main flow.
  BiosKey ReadKey() override;   // INT 16h AH=10h (and 00h): waits until a key is queued
  void WaitRetrace() override;  // one display frame
  // Asked by a front-end (window closed): the next ReadKey runs the close handler, which the
  // program sets to its orderly shutdown; without one the program simply ends.
  void RequestClose() { closeRequested_ = true; }
  bool CloseRequested() const { return closeRequested_; }
  void SetCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
  // The program's state for the window title (pc/window_title.h), read each time the main flow
  // starts to wait for a key; the front-end is told when it changed.
  void SetTitleSource(std::function<void(TitleState&)> source) { titleSource_ = std::move(source); }
  const TitleState& Title() const { return title_; }
  // The program's handler of MIDI input: while ReadKey waits, each message that arrives is
  // handed to it in the main flow with the interrupt lock held, and the wait goes on. Without
  // one, messages are dropped there.
  using MidiInputHandler = std::function<void(const MidiInEvent&)>;
  void SetMidiInputHandler(MidiInputHandler handler) { midiHandler_ = std::move(handler); }

  // --- Timer interrupts.
  // One interrupt on vector 8, taking the lock. Deterministic: its deadline is the time of
  // `InterruptCount()` periods at the programmed rate, or while following the follower's next.
  void FireTimerInterrupt();
  // The same with an explicit deadline (the timer thread's absolute schedule).
  void FireTimerInterruptAt(int64_t deadlineNs);
  // The program's word at an interrupt that the next ones would change nothing while the main
  // flow waits (real-time machines rest their timer thread then; see TimerThread::SetMayRest).
  // The main flow ends the rest itself whenever it takes a key.
  void AllowTimerRest(bool mayRest);
  bool TimerMayRest() const { return timerMayRest_; }  // the program's last word on it
  // Interrupts a resting timer thread left out: counted, and the BIOS clock they would have
  // advanced (one tick every second interrupt) advanced all the same.
  void SkipTimerInterrupts(uint64_t count);
  uint64_t InterruptCount() const override {
    return interruptCount_.load(std::memory_order_relaxed);
  }
  bool InInterrupt() const override { return inInterrupt_; }
  // Machine time in ns since the machine started: inside a handler the deadline of the interrupt
  // being handled, otherwise now (deterministic: the deadline of the last interrupt).
  int64_t NowNs() const override;
  int64_t StartTimeNs() const { return startNs_; }
  // Following an outside clock: the timer's interrupts are placed by `follower` on the clock
  // and transport of the MIDI input (midiIn.realtime) instead of the programmed rate, which
  // takes over again, from the last interrupt, when following ends.
  void SetFollowingClock(bool follow);
  bool FollowingClock() const { return following_.load(std::memory_order_acquire); }
  // Deterministic machines: a clock or transport message at its time. The interrupts due
  // before it fire first, so that the script's clock moves the machine's time on.
  void HearClockMessage(const MidiRealtimeEvent& event);
  void StartTimerThread();  // real-time machines: interrupts at the PIT's rate from now on
  void StopTimerThread();

  // The BIOS clock, the handler vector 8 holds before a program installs its own.
  uint32_t BiosTicks() const { return memory.Read32(kBiosTickCountAddress); }

 private:
  static void BiosClockInterrupt(void* context);
  void UpdateTitle();
  void HandleMidiInput();
  void FireFollowedInterrupt();

  bool deterministic_;
  Frontend* frontend_ = nullptr;
  std::mutex lock_;
  bool mainHolds_ = false;
  std::atomic<std::thread::id> mainThread_{};
  std::atomic<uint64_t> interruptCount_{0};
  std::atomic<bool> following_{false};
  bool timerMayRest_ = false;
  bool inInterrupt_ = false;
  int64_t currentDeadlineNs_ = 0;
  int64_t deterministicTimeNs_ = 0;
  // Deterministic deadlines count from the last change of rate, so rounding never accumulates.
  int64_t deterministicBaseNs_ = 0;
  uint64_t deterministicCount_ = 0;
  uint32_t deterministicDivisor_ = 0;
  int64_t startNs_ = 0;
  bool closeRequested_ = false;
  std::function<void()> closeHandler_;
  std::function<void(TitleState&)> titleSource_;
  MidiInputHandler midiHandler_;
  TitleState title_;
  std::unique_ptr<TimerThread> timerThread_;
};

// A monotonic clock in ns, for the layer's real-time parts only.
int64_t MonotonicNs();

}  // namespace pc
