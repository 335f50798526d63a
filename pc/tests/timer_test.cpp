// The timer: rate from the divisor, deadlines that never drift, the BIOS clock handler, and one
// short run of the real timer thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pc/tests/test_support.h"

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

TEST(TimerTest, RealTimerThreadFiresAtTheProgrammedRate) {
  MachineConfig config = ConfigFor(".");
  config.deterministic = false;
  Machine machine(config);
  const uint32_t divisor = 11932;  // 100 Hz
  SetDivisor(machine, divisor);
  auto start = std::chrono::steady_clock::now();
  machine.StartTimerThread();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  machine.StopTimerThread();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double expected = seconds * kTimerClockHz / divisor;
  // Deadlines are absolute, so a late wake-up catches up: only a busy machine's last few
  // interrupts can be missing. The tolerance is generous for shared build hosts.
  EXPECT_NEAR(double(machine.InterruptCount()), expected, expected * 0.2);
  EXPECT_EQ(machine.BiosTicks(), machine.InterruptCount());
  EXPECT_EQ(machine.pic.EndOfInterruptCount(), machine.InterruptCount());
}

}  // namespace
}  // namespace pc::test
