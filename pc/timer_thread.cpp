#include "pc/timer_thread.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "pc/machine.h"

namespace pc {

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void TimerThread::Start() {
  if (running_.exchange(true)) return;
  divisor_ = machine_.pit.Divisor();
  thread_ = std::thread([this] { Run(); });
}

namespace {

// Sleeps until the absolute monotonic `deadline` unless `word` no longer holds `seen` (or is
// bumped and woken meanwhile). Returns early on any wake; the caller looks at the clock again.
void WaitUntilOrWoken(std::atomic<uint32_t>& word, uint32_t seen, const timespec& deadline) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG,
          seen, &deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
}

void Wake(std::atomic<uint32_t>& word) {
  word.fetch_add(1);
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1,
          nullptr, nullptr, 0);
}

}  // namespace

void TimerThread::Stop() {
  if (!running_.exchange(false)) return;
  Wake(wake_);
  if (thread_.joinable()) thread_.join();
}

void TimerThread::SetMayRest(bool mayRest) {
  mayRest_.store(mayRest, std::memory_order_release);
  if (!mayRest && resting_.load(std::memory_order_acquire)) Wake(wake_);
}

void TimerThread::WakeUp(void* thread) {
  if (thread) Wake(static_cast<TimerThread*>(thread)->wake_);
}

void TimerThread::Rebase(uint32_t divisor) {
  divisor_ = divisor;
  generation_.fetch_add(1);
  Wake(wake_);
}

namespace {

// Wake-ups as close to their deadlines as the host allows: no timer slack (the default 50 us
// would be added to every wake-up), and real-time priority where the user may have it (a
// desktop with rtkit, an RLIMIT_RTPRIO, root); without it the thread runs as it was.
void RaiseTimerThreadPriority() {
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  sched_param param{};
  param.sched_priority = std::min(sched_get_priority_max(SCHED_FIFO), 20);
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace

void TimerThread::Run() {
  RaiseTimerThreadPriority();
  // Deadline n = base + n x divisor / 1193182 s, computed from n each time so that rounding
  // never accumulates.
  int64_t base = MonotonicNs();
  uint64_t n = 0;
  uint64_t seenGeneration = generation_.load();
  uint32_t divisor = divisor_.load();
  bool following = false;
  int64_t lastFollowedNs = 0;
  while (running_.load(std::memory_order_relaxed)) {
    if (machine_.FollowingClock() != following) {
      following = !following;
      if (following) {
        // Whatever came before following began is not this clock's.
        machine_.midiIn.realtime.Clear();
        lastFollowedNs = base + int64_t((__int128)n * divisor * 1000000000 / kTimerClockHz);
        machine_.follower.Reset(lastFollowedNs - machine_.StartTimeNs(),
                                int64_t(divisor) * 1000000000 / kTimerClockHz);
      } else {
        // The programmed rate again, from the last followed interrupt.
        base = lastFollowedNs;
        n = 0;
        seenGeneration = generation_.load();
        divisor = divisor_.load();
      }
    }
    if (following) {
      // The follower sets the pace; rest and a new divisor wait until following ends.
      if (int64_t fired = FollowStep()) lastFollowedNs = fired;
      continue;
    }
    if (generation_.load() != seenGeneration) {
      seenGeneration = generation_.load();
      base = base + int64_t((__int128)n * divisor * 1000000000 / kTimerClockHz);
      n = 0;
      divisor = divisor_.load();
    }
    auto deadlineOf = [&](uint64_t k) {
      return base + int64_t((__int128)k * divisor * 1000000000 / kTimerClockHz);
    };
    // At rest the next wake is a second away, unless the program's rest ends sooner.
    const bool rest = mayRest_.load(std::memory_order_acquire);
    resting_.store(rest, std::memory_order_release);
    const uint64_t target = rest ? n + kRestInterrupts : n + 1;
    int64_t deadline = deadlineOf(target);
    timespec wake{time_t(deadline / 1000000000), long(deadline % 1000000000)};
    // One sleep to the deadline: Stop, Rebase and the end of a rest wake it early, so it never
    // has to look in between (an idle program wakes only when an interrupt is due).
    while (running_.load(std::memory_order_relaxed)) {
      uint32_t seen = wake_.load();
      if (MonotonicNs() >= deadline || generation_.load() != seenGeneration) break;
      if (rest && !mayRest_.load(std::memory_order_acquire)) break;
      if (!running_.load()) break;
      WaitUntilOrWoken(wake_, seen, wake);
    }
    resting_.store(false, std::memory_order_release);
    if (!running_.load(std::memory_order_relaxed)) break;
    if (generation_.load() != seenGeneration) continue;
    if (rest) {
      // The interrupts due while resting are skipped in pairs, the grid kept: the next ones
      // come on their own deadlines as if none had been left out.
      const int64_t now = MonotonicNs();
      uint64_t due = n;
      while (due < target && deadlineOf(due + 1) <= now) ++due;
      if (due == n) continue;  // the rest ended before the next interrupt was due
      uint64_t skipped = (due - 1 - n) & ~uint64_t(1);
      if (skipped > 0) {
        machine_.SkipTimerInterrupts(skipped);
        rested_.fetch_add(skipped);
        n += skipped;
      }
      while (n < due && running_.load(std::memory_order_relaxed)) {
        ++n;
        machine_.FireTimerInterruptAt(deadlineOf(n) - machine_.StartTimeNs());
      }
      continue;
    }
    int64_t late = MonotonicNs() - deadline;
    if (late > maxLatenessNs_.load()) maxLatenessNs_ = late;
    ++n;
    machine_.FireTimerInterruptAt(deadline - machine_.StartTimeNs());
  }
}

int64_t TimerThread::FollowStep() {
  MidiRealtimeQueue& queue = machine_.midiIn.realtime;
  ClockFollower& follower = machine_.follower;
  MidiRealtimeEvent event;
  while (queue.Pop(event)) follower.Hear(event);
  follower.SetIdlePeriodNs(int64_t(divisor_.load()) * 1000000000 / kTimerClockHz);
  const int64_t deadline = follower.NextInterruptNs();
  const int64_t deadlineNs = deadline + machine_.StartTimeNs();
  // The word is read before the queue is looked at again: a message pushed after that look
  // bumps it, and the wait returns at once.
  const uint32_t seen = wake_.load();
  const int64_t now = MonotonicNs();
  if (now < deadlineNs) {
    if (queue.Pending() || !machine_.FollowingClock()) return 0;
    timespec wake{time_t(deadlineNs / 1000000000), long(deadlineNs % 1000000000)};
    WaitUntilOrWoken(wake_, seen, wake);
    return 0;
  }
  if (now - deadlineNs > maxLatenessNs_.load()) maxLatenessNs_ = now - deadlineNs;
  follower.Fire(deadline);
  machine_.FireTimerInterruptAt(deadline);
  follower.Fired();
  return deadlineNs;
}

}  // namespace pc
