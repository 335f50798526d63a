#include "pc/machine.h"

#include <stdexcept>

#include "pc/timer_thread.h"

namespace pc {

Machine::Machine(MachineConfig config)
    : dos(DosParts{memory, video, vectors, *this}, config.dos),
      deterministic_(config.deterministic) {
  startNs_ = MonotonicNs();
  ports.Map(Pit::kChannel0Port, 4, pit);
  ports.Map(Pic::kCommandPort, 2, pic);
  ports.Map(Vga::kDacReadIndexPort, 3, vga);
  ports.Map(Vga::kInputStatusPort, 1, vga);
  vectors.Set(kTimerVector, InterruptHandler{&Machine::BiosClockInterrupt, this});
  video.SetMode(kTextMode);
  if (!deterministic_) {
    timerThread_ = std::make_unique<TimerThread>(*this);
    pit.OnDivisorChange([this](uint32_t divisor) { timerThread_->Rebase(divisor); });
    midiIn.realtime.SetWake(&TimerThread::WakeUp, timerThread_.get());
  }
}

Machine::~Machine() {
  // A timer thread may be waiting for the lock: let it in before asking it to stop.
  if (mainHolds_) LeaveMainFlow();
  midiIn.realtime.SetOpen(false);
  midiIn.realtime.SetWake(nullptr, nullptr);
  StopTimerThread();
}

void Machine::EnterMainFlow() {
  if (mainHolds_) return;
  lock_.lock();
  mainThread_ = std::this_thread::get_id();
  mainHolds_ = true;
}

void Machine::LeaveMainFlow() {
  if (!mainHolds_) return;
  mainHolds_ = false;
  lock_.unlock();
}

void Machine::WithLockReleased(const std::function<void()>& wait) {
  if (!mainHolds_) {
    wait();
    return;
  }
  struct Relock {
    Machine& machine;
    ~Relock() {
      machine.lock_.lock();
      machine.mainHolds_ = true;
    }
  };
  mainHolds_ = false;
  lock_.unlock();
  Relock relock{*this};
  wait();
}

void Machine::RunChild(const ChildRun& child) {
  Frontend* frontend = frontend_;
  WithLockReleased([&] {
    if (frontend) frontend->ChildStarting(*this);
    std::function<bool()> whileWaiting;
    if (frontend) whileWaiting = [&] { return frontend->ChildRunning(*this); };
    child(whileWaiting);
    if (frontend) frontend->ChildEnded(*this);
  });
}

BiosKey Machine::ReadKey() {
  keyboard.EndKeystroke();
  BiosKey key;
  for (;;) {
    // Input that came while the program was busy is handled before the first key waiting.
    HandleMidiInput();
    if (keyboard.Pop(key)) break;
    if (closeRequested_) {
      closeRequested_ = false;
      if (closeHandler_) closeHandler_();
      throw ProgramEnd{0};
    }
    if (!frontend_) throw std::logic_error("ReadKey with an empty queue and no front-end");
    UpdateTitle();
    WithLockReleased([this] { frontend_->WaitForKey(*this); });
  }
  // The main flow is at work now: what the key starts (the music) must find the timer awake.
  AllowTimerRest(false);
  return key;
}

void Machine::HandleMidiInput() {
  MidiInEvent event;
  while (midiIn.Pop(event)) {
    if (midiHandler_) midiHandler_(event);
  }
}

void Machine::UpdateTitle() {
  if (!titleSource_) return;
  TitleState state;
  titleSource_(state);
  if (state == title_) return;
  title_ = std::move(state);
  frontend_->TitleChanged(*this, title_);
}

void Machine::WaitRetrace() {
  if (!frontend_) return;
  WithLockReleased([this] { frontend_->WaitFrame(*this); });
}

void Machine::FireTimerInterrupt() {
  if (FollowingClock()) {
    FireFollowedInterrupt();
    return;
  }
  // Deterministic time: deadline n = base + n x divisor / 1193182 s, as the timer thread keeps
  // it. Adding a rounded period each time would drift by up to 1 ns per interrupt.
  const uint32_t divisor = pit.Divisor();
  if (divisor != deterministicDivisor_) {
    deterministicBaseNs_ = deterministicTimeNs_;  // a new rate continues from the last deadline
    deterministicCount_ = 0;
    deterministicDivisor_ = divisor;
  }
  ++deterministicCount_;
  deterministicTimeNs_ = deterministicBaseNs_ + int64_t((__int128)deterministicCount_ * divisor *
                                                        1000000000 / kTimerClockHz);
  FireTimerInterruptAt(deterministicTimeNs_);
}

void Machine::FireTimerInterruptAt(int64_t deadlineNs) {
  // The main flow may call this itself (the script driver runs inside its waits, a test calls
  // it directly); then it already holds the lock.
  std::unique_lock<std::mutex> guard(lock_, std::defer_lock);
  bool mainFlowCalling = std::this_thread::get_id() == mainThread_.load() && mainHolds_;
  if (!mainFlowCalling) guard.lock();
  interruptCount_.fetch_add(1, std::memory_order_relaxed);
  currentDeadlineNs_ = deadlineNs;
  inInterrupt_ = true;
  pic.Raise();
  InterruptHandler handler = vectors.Get(kTimerVector);
  handler();
  inInterrupt_ = false;
}

void Machine::FireFollowedInterrupt() {
  follower.SetIdlePeriodNs(pit.PeriodNs());
  const int64_t deadline = follower.NextInterruptNs();
  deterministicTimeNs_ = deadline;
  follower.Fire(deadline);
  FireTimerInterruptAt(deadline);
  follower.Fired();
}

void Machine::SetFollowingClock(bool follow) {
  if (following_.load() == follow) return;
  midiIn.realtime.SetOpen(follow);
  if (deterministic_) {
    if (follow) {
      follower.Reset(deterministicTimeNs_, pit.PeriodNs());
    } else {
      // The programmed rate continues from the last followed deadline.
      deterministicBaseNs_ = deterministicTimeNs_;
      deterministicCount_ = 0;
    }
    following_.store(follow, std::memory_order_release);
    return;
  }
  // The timer thread sees the change, starts the follower afresh (or takes up the programmed
  // rate again) and drains the queue itself, being its only reader.
  following_.store(follow, std::memory_order_release);
  if (timerThread_) TimerThread::WakeUp(timerThread_.get());
}

void Machine::HearClockMessage(const MidiRealtimeEvent& event) {
  if (!deterministic_ || !FollowingClock()) return;
  follower.SetIdlePeriodNs(pit.PeriodNs());
  while (follower.NextInterruptNs() <= event.timeNs) FireFollowedInterrupt();
  follower.Hear(event);
}

void Machine::AllowTimerRest(bool mayRest) {
  timerMayRest_ = mayRest;
  if (timerThread_) timerThread_->SetMayRest(mayRest);
}

void Machine::SkipTimerInterrupts(uint64_t count) {
  std::lock_guard<std::mutex> guard(lock_);
  interruptCount_.fetch_add(count, std::memory_order_relaxed);
  memory.Write32(kBiosTickCountAddress, memory.Read32(kBiosTickCountAddress) + uint32_t(count / 2));
}

int64_t Machine::NowNs() const {
  if (inInterrupt_) return currentDeadlineNs_;
  if (deterministic_) return deterministicTimeNs_;
  return MonotonicNs() - startNs_;
}

void Machine::StartTimerThread() {
  if (timerThread_) timerThread_->Start();
}

void Machine::StopTimerThread() {
  // The thread may be waiting for the lock to run a handler: it must get it to finish.
  if (timerThread_) WithLockReleased([this] { timerThread_->Stop(); });
}

void Machine::BiosClockInterrupt(void* context) {
  // The BIOS time of day: one count per interrupt at the standard 18.2 Hz, then EOI.
  auto& machine = *static_cast<Machine*>(context);
  machine.memory.Write32(kBiosTickCountAddress, machine.memory.Read32(kBiosTickCountAddress) + 1);
  machine.ports.Out(Pic::kCommandPort, 0x20);
}

}  // namespace pc
