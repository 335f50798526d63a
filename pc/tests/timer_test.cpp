// The timer: rate from the divisor, deadlines that never drift, the BIOS clock handler, one
// short run of the real timer thread, and the MIDI the main flow and the ticks write.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "pc/midi_realtime.h"
#include "pc/midi_router.h"
#include "pc/tests/test_support.h"
#include "pc/timer_thread.h"

namespace pc::test {
namespace {

void SetDivisor(Machine& machine, uint32_t divisor) {
  machine.ports.Out(Pit::kCommandPort, 0x34);  // channel 0, low then high byte, mode 2
  machine.ports.Out(Pit::kChannel0Port, uint8_t(divisor));
  machine.ports.Out(Pit::kChannel0Port, uint8_t(divisor >> 8));
}

// Deadline of interrupt n at a divisor, from the definition, in integer arithmetic.
int64_t ExactDeadlineNs(uint64_t n, uint32_t divisor) {
  return int64_t((__int128)n * divisor * 1000000000 / kTimerClockHz);
}

struct Recorder {
  Machine* machine = nullptr;
  uint64_t count = 0;
  int64_t lastNs = 0;
  static void Handler(void* context) {
    auto& self = *static_cast<Recorder*>(context);
    ++self.count;
    self.lastNs = self.machine->NowNs();
    self.machine->ports.Out(Pic::kCommandPort, 0x20);
  }
};

class TimerRateTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(TimerRateTest, DeadlinesFollowTheDivisorWithoutDrift) {
  const uint32_t programmed = GetParam();
  const uint32_t divisor = programmed == 0 ? 65536 : programmed;  // 0 means 65536
  Machine machine(ConfigFor("."));
  Recorder recorder{&machine};
  machine.vectors.Set(kTimerVector, InterruptHandler{&Recorder::Handler, &recorder});
  SetDivisor(machine, programmed);
  EXPECT_EQ(machine.pit.Divisor(), divisor);

  // Interrupts in one simulated minute.
  const int64_t minuteNs = 60'000'000'000;
  while (ExactDeadlineNs(recorder.count + 1, divisor) <= minuteNs) machine.FireTimerInterrupt();
  EXPECT_EQ(recorder.count, uint64_t(60) * kTimerClockHz / divisor);
  EXPECT_EQ(recorder.lastNs, ExactDeadlineNs(recorder.count, divisor));

  // After a million more the deadline is still the exact one, to the nanosecond.
  while (recorder.count < 1'000'000) machine.FireTimerInterrupt();
  EXPECT_EQ(recorder.lastNs, ExactDeadlineNs(1'000'000, divisor));
}

INSTANTIATE_TEST_SUITE_P(Divisors, TimerRateTest, ::testing::Values(0x8000u, 0u, 1193u));

TEST(TimerTest, NewRateContinuesFromTheLastDeadline) {
  Machine machine(ConfigFor("."));
  Recorder recorder{&machine};
  machine.vectors.Set(kTimerVector, InterruptHandler{&Recorder::Handler, &recorder});
  for (int i = 0; i < 1000; ++i) machine.FireTimerInterrupt();  // the standard 18.2 Hz
  const int64_t switchedAt = ExactDeadlineNs(1000, 65536);
  EXPECT_EQ(recorder.lastNs, switchedAt);
  SetDivisor(machine, 0x8000);
  for (int i = 0; i < 1'000'000; ++i) machine.FireTimerInterrupt();
  EXPECT_EQ(recorder.lastNs, switchedAt + ExactDeadlineNs(1'000'000, 0x8000));
}

TEST(TimerTest, BiosClockCountsTicksAndAcknowledgesTheController) {
  Machine machine(ConfigFor("."));
  for (int i = 0; i < 5; ++i) {
    machine.FireTimerInterrupt();
    EXPECT_FALSE(machine.pic.InService()) << "interrupt " << i;
  }
  EXPECT_EQ(machine.BiosTicks(), 5u);
  EXPECT_EQ(machine.pic.EndOfInterruptCount(), 5u);
  EXPECT_EQ(machine.InterruptCount(), 5u);
}

// The real timer thread's interrupts as a program's handler sees them: the deadline each was
// fired for, when it ran, and on to the BIOS clock as a chained handler goes.
struct RealTimeRecorder {
  static constexpr size_t kCapacity = 100'000;  // reserved: the handler allocates nothing
  Machine* machine = nullptr;
  InterruptHandler bios;
  std::vector<int64_t> deadlines, ranAt;  // machine time
  bool overflowed = false;
  static void Handler(void* context) {
    auto& self = *static_cast<RealTimeRecorder*>(context);
    if (self.deadlines.size() < kCapacity) {
      self.deadlines.push_back(self.machine->NowNs());
      self.ranAt.push_back(MonotonicNs() - self.machine->StartTimeNs());
    } else {
      self.overflowed = true;
    }
    self.bios();
  }
};

// No tolerance on the rate: every bound below is a time the test itself took. The deadlines
// are absolute, so they must lie exactly on the grid of the programmed divisor from the
// thread's start; a handler never runs before its deadline; and a late wake-up catches up, so
// once the thread has had the time to, every deadline due by the moment the test asked to stop
// has fired. The one wall-clock allowance, the ten seconds given to catch up, bounds a failure
// (a thread that stalls), not the count.
TEST(TimerTest, RealTimerThreadFiresEveryDeadlineOnTheProgrammedGrid) {
  MachineConfig config = ConfigFor(".");
  config.deterministic = false;
  Machine machine(config);
  const uint32_t divisor = 11932;  // 100 Hz
  const int64_t periodNs = ExactDeadlineNs(1, divisor);
  SetDivisor(machine, divisor);
  RealTimeRecorder recorder;
  recorder.machine = &machine;
  recorder.bios = machine.vectors.Get(kTimerVector);
  recorder.deadlines.reserve(RealTimeRecorder::kCapacity);
  recorder.ranAt.reserve(RealTimeRecorder::kCapacity);
  machine.vectors.Set(kTimerVector, InterruptHandler{&RealTimeRecorder::Handler, &recorder});
  auto machineNow = [&] { return MonotonicNs() - machine.StartTimeNs(); };

  const int64_t startAsked = machineNow();
  machine.StartTimerThread();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const int64_t stopAsked = machineNow();
  bool caughtUp = false;
  for (auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       !caughtUp && std::chrono::steady_clock::now() < giveUp;) {
    machine.WithLock([&] {
      caughtUp = !recorder.deadlines.empty() && recorder.deadlines.back() + periodNs > stopAsked;
    });
    if (!caughtUp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  machine.StopTimerThread();
  const int64_t stopped = machineNow();

  ASSERT_TRUE(caughtUp) << "the timer thread fell behind and did not catch up";
  ASSERT_FALSE(recorder.overflowed);
  const std::vector<int64_t>& deadlines = recorder.deadlines;
  const int64_t baseNs = deadlines[0] - periodNs;
  EXPECT_GE(baseNs, startAsked);
  for (size_t k = 0; k < deadlines.size(); ++k) {
    ASSERT_EQ(deadlines[k], baseNs + ExactDeadlineNs(k + 1, divisor)) << "interrupt " << k;
    ASSERT_GE(recorder.ranAt[k], deadlines[k]) << "interrupt " << k << " ran early";
  }
  EXPECT_LE(deadlines.back(), stopped);
  EXPECT_EQ(machine.InterruptCount(), deadlines.size());
  EXPECT_EQ(machine.BiosTicks(), machine.InterruptCount());
  EXPECT_EQ(machine.pic.EndOfInterruptCount(), machine.InterruptCount());
}

// A program with nothing for its interrupts to do lets the timer thread rest: interrupts are
// left out in pairs, still counted with the BIOS clock they would have advanced, and the ones
// that run keep their deadlines on the grid. Ending the rest brings the next interrupt at once.
TEST(TimerTest, ARestingTimerLeavesOutInterruptsButKeepsTheirCountAndGrid) {
  MachineConfig config = ConfigFor(".");
  config.deterministic = false;
  Machine machine(config);
  const uint32_t divisor = 0x8000;  // the editor's rate, 36.4 Hz
  const int64_t periodNs = ExactDeadlineNs(1, divisor);
  SetDivisor(machine, divisor);
  struct Resting {
    Machine* machine = nullptr;
    InterruptHandler bios;
    bool mayRest = true;
    uint64_t ran = 0;
    std::vector<int64_t> deadlines;
    static void Handler(void* context) {
      auto& self = *static_cast<Resting*>(context);
      ++self.ran;
      self.deadlines.push_back(self.machine->NowNs());
      // The editor chains the BIOS clock on every second interrupt; here every one runs it,
      // which a rest of pairs keeps in step too: it is counted as a tick per pair.
      if (self.ran % 2 == 0) self.bios();
      self.machine->ports.Out(Pic::kCommandPort, 0x20);
      self.machine->AllowTimerRest(self.mayRest);
    }
  } resting;
  resting.machine = &machine;
  resting.bios = machine.vectors.Get(kTimerVector);
  resting.deadlines.reserve(1000);
  machine.vectors.Set(kTimerVector, InterruptHandler{&Resting::Handler, &resting});

  machine.StartTimerThread();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  uint64_t ranResting = 0, countResting = 0;
  machine.WithLock([&] {
    ranResting = resting.ran;
    countResting = machine.InterruptCount();
    resting.mayRest = false;
  });
  // About 91 interrupts were due; at rest a handful ran (one pair a second and the first), and
  // the count stands at the last rest's end, at most one rest (36 interrupts) behind.
  EXPECT_LT(ranResting, 12u);
  EXPECT_GE(countResting, 91u - TimerThread::kRestInterrupts - 2);
  EXPECT_LE(countResting, 92u);
  // The rest ends at the program's word: interrupts come at their rate again at once.
  const auto ended = std::chrono::steady_clock::now();
  machine.AllowTimerRest(false);
  uint64_t ranAfter = ranResting;
  while (ranAfter < ranResting + 5 &&
         std::chrono::steady_clock::now() - ended < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    machine.WithLock([&] { ranAfter = resting.ran; });
  }
  const double tookMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ended).count();
  machine.StopTimerThread();
  EXPECT_GE(ranAfter, ranResting + 5);
  // Five periods are 137 ms; a rest still going would have taken a second.
  EXPECT_LT(tookMs, 700) << "the rest did not end when the program said so";
  // The first interrupt is the grid's first: every other lies on a later one, exactly.
  const int64_t first = resting.deadlines[0];
  for (int64_t deadline : resting.deadlines) {
    const uint64_t k = uint64_t(std::llround(double(deadline - first) / double(periodNs)));
    EXPECT_EQ(deadline - first, ExactDeadlineNs(1 + k, divisor) - ExactDeadlineNs(1, divisor))
        << "an interrupt off the grid, " << k << " periods after the first";
  }
  EXPECT_EQ(machine.BiosTicks(), machine.InterruptCount() / 2);
}

// Following an outside clock on the real timer thread: clocks handed over as a backend hands
// them (from a thread of their own, stamped with their time) place the interrupts, one a clock
// at the default row, even though the program says at every interrupt that the timer may rest.
TEST(TimerTest, AFollowedClockPlacesTheInterruptsAndRestDoesNotSwallowIt) {
  MachineConfig config = ConfigFor(".");
  config.deterministic = false;
  Machine machine(config);
  SetDivisor(machine, 0x8000);
  struct Following {
    Machine* machine = nullptr;
    std::vector<int64_t> deadlines;
    static void Handler(void* context) {
      auto& self = *static_cast<Following*>(context);
      if (self.deadlines.size() < self.deadlines.capacity())
        self.deadlines.push_back(self.machine->NowNs());
      self.machine->ports.Out(Pic::kCommandPort, 0x20);
      self.machine->AllowTimerRest(true);
    }
  } following;
  following.machine = &machine;
  following.deadlines.reserve(4000);
  machine.vectors.Set(kTimerVector, InterruptHandler{&Following::Handler, &following});
  machine.SetFollowingClock(true);
  machine.StartTimerThread();

  // 250 BPM: a clock every 10 ms, on an absolute schedule.
  constexpr int kClocks = 200;
  constexpr int64_t kPeriodNs = 10'000'000;
  const int64_t firstNs = MonotonicNs() + 50'000'000;
  std::vector<int64_t> sent;
  std::thread master([&] {
    for (int k = 0; k < kClocks; ++k) {
      const int64_t due = firstNs + k * kPeriodNs;
      timespec until{time_t(due / 1000000000), long(due % 1000000000)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
      // Stamped with its own time, as the JACK input stamps a clock with its frame: a busy
      // host may deliver it late, but not move it.
      const uint8_t clock = kMidiClock;
      const int64_t at = due - machine.StartTimeNs();
      machine.midiIn.realtime.HandOver(&clock, 1, at);
      sent.push_back(at);
    }
  });
  master.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  machine.StopTimerThread();

  // After the first 60 clocks (the averaging and the loop's settling), the interrupts come
  // one a clock: as many as clocks, each about a clock after the one before.
  const int64_t from = sent[60], to = sent[kClocks - 1];
  std::vector<int64_t> during;
  for (int64_t deadline : following.deadlines)
    if (deadline >= from && deadline <= to) during.push_back(deadline);
  EXPECT_GE(during.size(), size_t(kClocks - 60 - 5));
  EXPECT_LE(during.size(), size_t(kClocks - 60 + 5));
  for (size_t i = 1; i < during.size(); ++i) {
    EXPECT_GT(during[i] - during[i - 1], kPeriodNs * 6 / 10) << i;
    EXPECT_LT(during[i] - during[i - 1], kPeriodNs * 14 / 10) << i;
  }
}

// A channel message the main flow writes is prompt (a sink plays it at once); one a timer
// interrupt writes, and a system-exclusive one, keep their time for the tick grid.
TEST(MidiRouterTest, MainFlowMessagesArePromptTicksAreNot) {
  struct Sink : MidiSink {
    void Send(const MidiMessage& message) override { prompt.push_back(message.prompt); }
    std::vector<bool> prompt;
  } sink;
  struct Tick {
    MidiRouter* router;
    static void Handler(void* context) {
      for (uint8_t byte : {0x90, 0x3C, 0x40}) static_cast<Tick*>(context)->router->Byte(byte);
    }
  };
  Machine machine(ConfigFor("."));
  MidiRouter router(machine, machine.midiLog, &sink);
  Tick tick{&router};
  machine.vectors.Set(kTimerVector, InterruptHandler{&Tick::Handler, &tick});
  for (uint8_t byte : {0x90, 0x3C, 0x40}) router.Byte(byte);
  machine.FireTimerInterrupt();
  for (uint8_t byte : {0x80, 0x3C, 0x7F}) router.Byte(byte);
  for (uint8_t byte : {0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}) router.Byte(byte);  // on the grid
  EXPECT_EQ(sink.prompt, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace pc::test
