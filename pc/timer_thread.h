// Real-time machines: the timer thread fires vector 8 on absolute deadlines, so the rate never
// drifts however late one wake-up is.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace pc {

class Machine;

class TimerThread {
 public:
  explicit TimerThread(Machine& machine) : machine_(machine) {}
  ~TimerThread() { Stop(); }

  void Start();
  void Stop();
  // A new divisor: deadlines continue from the last one at the new period.
  void Rebase(uint32_t divisor);

  // The program says whether its interrupts would change nothing until the main flow hears
  // from outside (no music, nothing moving on screen): then the thread may rest, skipping
  // interrupts in pairs for up to kRestInterrupts at a time, instead of waking 36 times a
  // second for nothing. Rest ends at once with SetMayRest(false), which wakes a resting thread.
  void SetMayRest(bool mayRest);
  // Interrupts one rest may skip: about a second. Even, so that the chained BIOS clock, which
  // runs on every second interrupt, keeps its phase.
  static constexpr uint64_t kRestInterrupts = 36;
  // Interrupts skipped by rests so far (tests, diagnostics).
  uint64_t RestedInterrupts() const { return rested_.load(); }

  // Wakes the thread from any thread without waiting (a futex wake): `thread` is the
  // TimerThread. The MIDI input's backends call it when clock or transport arrives, so that a
  // followed clock is heard at once, rest or no rest.
  static void WakeUp(void* thread);

  // Lateness statistics of the last run, for the timing report.
  int64_t MaxLatenessNs() const { return maxLatenessNs_.load(); }

 private:
  void Run();
  // While the machine follows an outside clock: the messages heard, then the next interrupt
  // when it is due, else a sleep until then (or until more comes). Returns the monotonic
  // deadline of the interrupt it fired, or 0.
  int64_t FollowStep();

  Machine& machine_;
  std::thread thread_;
  // Bumped with every Stop and Rebase, and waited on: the thread sleeps until its deadline
  // unless one of them wakes it.
  std::atomic<uint32_t> wake_{0};
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> generation_{0};  // bumped by Rebase
  std::atomic<uint32_t> divisor_{65536};
  std::atomic<int64_t> maxLatenessNs_{0};
  std::atomic<bool> mayRest_{false};
  std::atomic<bool> resting_{false};
  std::atomic<uint64_t> rested_{0};
};

}  // namespace pc
