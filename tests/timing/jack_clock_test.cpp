// MIDI clock out on a real-time machine through the JACK sink to a client of the test's own:
// at speeds whose rows do not divide into whole interrupts per clock, every clock (F8) lands
// within one frame of its ideal time, stamped between interrupts and placed at its frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "playback_rig.h"
#include "tests/support/jack_test_server.h"
#include "tests/timing/jack_session.h"

namespace timing {
namespace {

constexpr double kRateHz = 48000;
constexpr int kRows = 24;
constexpr int kPeriodFrames = 256;

using Receiver = testsupport::JackReceiver;

// The sink's latency behind each deadline: one period and 8 ms. An interrupt that runs later
// than that sends its messages after their frame has gone by.
constexpr int64_t kSinkLatencyNs = int64_t(kPeriodFrames * 1e9 / kRateHz) + 8'000'000;

class JackClock : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    std::string error;
    ASSERT_TRUE(
        server_.Start("nwclock" + std::to_string(getpid()) + "s" + std::to_string(GetParam()),
                      kPeriodFrames, error))
        << error;
    ASSERT_TRUE(receiver_.OpenWithin("nwclock", 10)) << "jackd did not come up";
  }
  void TearDown() override {
    receiver_.Close();
    server_.Stop();
  }

  // The song at speed GetParam() with the clock on, from its start to its Stop entry.
  void Play() {
    RealTimeJackSession jack("jack:nwclock");
    ASSERT_EQ(jack.problems, "");
    pc::Machine& machine = jack.machine;
    RowSong song;
    song.speed = uint8_t(GetParam());
    song.rows = kRows;
    PlaybackRig rig(machine, song);
    ASSERT_TRUE(rig.Install());
    WatchedInterrupt watched{&machine, machine.vectors.Get(pc::kTimerVector)};
    machine.vectors.Set(pc::kTimerVector, pc::InterruptHandler{&WatchedInterrupt::Entry, &watched});
    rig.player.clock.on = true;
    rig.Start();
    machine.StartTimerThread();
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (rig.player.Playing() && std::chrono::steady_clock::now() < giveUp) {
      machine.WithLockReleased([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    }
    EXPECT_FALSE(rig.player.Playing());
    machine.vectors.Set(pc::kTimerVector, watched.inner);
    rig.timer.TimerRemove();
    latestInterruptNs_ = watched.latestNs;
    jack.session.Stop();
  }

  testsupport::JackTestServer server_;
  Receiver receiver_;
  int64_t latestInterruptNs_ = 0;
};

// Why the clocks are not six a row, each within a frame of its place from the first row's
// note-on (the same deadline as the first clock), or "".
std::string ClocksOffTheirTimes(const Receiver& receiver, int speed) {
  std::vector<int64_t> clocks;
  int64_t firstNote = -1;
  for (int i = 0; i < receiver.Count(); ++i) {
    const Receiver::Event& event = receiver.At(i);
    if (event.bytes[0] == 0xF8) clocks.push_back(event.frame);
    if (firstNote < 0 && (event.bytes[0] & 0xF0) == 0x90 && event.bytes[2] != 0)
      firstNote = event.frame;
  }
  if (firstNote < 0) return "no note arrived";
  // The clocks of every row played, and at least those of the Stop entry's interrupt.
  if (clocks.size() < size_t(6 * kRows))
    return std::to_string(clocks.size()) + " clocks for " + std::to_string(kRows) + " rows";
  const double tickFrames = kRateHz * player::kFastDivisor / pc::kTimerClockHz;
  for (size_t k = 0; k < clocks.size(); ++k) {
    const double ideal = double(k) * speed * tickFrames / 6;
    const double off = double(clocks[k] - firstNote) - ideal;
    if (off > 1.0 || off < -1.0)
      return "clock " + std::to_string(k) + ": " + std::to_string(off) + " frames off";
  }
  return "";
}

TEST_P(JackClock, EveryClockLandsWithinAFrameOfItsIdealTime) {
  std::string fault = "not run";
  for (int attempt = 0; attempt < 5 && !fault.empty(); ++attempt) {
    receiver_.Reset();
    ASSERT_NO_FATAL_FAILURE(Play());
    fault = ClocksOffTheirTimes(receiver_, GetParam());
    // As for the notes: a run the server could not keep up with proves nothing, nor one in
    // which the host held the timer thread back past the sink's latency.
    const bool hostLate = latestInterruptNs_ > kSinkLatencyNs;
    ASSERT_TRUE(fault.empty() || receiver_.Xruns() > 0 || hostLate)
        << fault << " (latest interrupt " << latestInterruptNs_ / 1000 << " us late)";
  }
  if (!fault.empty())
    GTEST_SKIP() << "the JACK server missed cycles or the timer thread ran late in every run: "
                 << fault;
}

// 4 and 5 interrupts a row put clocks at thirds and sixths of an interrupt; 6, one on each.
INSTANTIATE_TEST_SUITE_P(Speeds, JackClock, ::testing::Values(4, 5, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Speed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace timing
