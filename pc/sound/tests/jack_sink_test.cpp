// The JACK path end to end: the program's bytes on an MPU-401 port, stamped by timer
// interrupts on the tick grid, arrive at another JACK client at the frames of that grid.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include "pc/machine.h"
#include "pc/sound/sound_system.h"
#include "tests/support/jack_test_server.h"

namespace pc {
namespace {

constexpr uint32_t kRateHz = 48000;
constexpr uint32_t kTickDivisor = 0x8000;  // the player's timer rate

using Receiver = testsupport::JackReceiver;

// One note-on per timer interrupt, through the port as the player writes it.
void NoteOnInterrupt(void* context) {
  auto& machine = *static_cast<Machine*>(context);
  auto key = uint8_t(machine.InterruptCount() & 0x7F);
  for (uint8_t byte : {uint8_t(0x90), key, uint8_t(100)}) machine.ports.Out(0x330, byte);
}

class JackSinkTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    std::string error;
    ASSERT_TRUE(server_.Start(
        "nwtest" + std::to_string(getpid()) + "p" + std::to_string(GetParam()), GetParam(), error))
        << error;
    ASSERT_TRUE(receiver_.OpenWithin("nwprobe", 10)) << "jackd did not come up";
  }
  void TearDown() override {
    receiver_.Close();
    server_.Stop();
  }

  // One run of the machine: interrupts on the tick grid, one note each, then the machine's end.
  // Each interrupt is handed over a few milliseconds before its deadline, as a timer thread
  // that woke late would not be, so that the run measures the sink's placement and not the
  // host's scheduling. Returns how late, at worst, an interrupt was handed over after its
  // deadline (negative: always early), for a host too busy to wake this thread in time.
  int64_t PlayGrid(int notes) {
    MachineConfig config;
    config.deterministic = false;
    Machine machine(config);
    SoundOptions options;
    options.midiOut = "jack:nwprobe";  // the receiver's port, made in SetUp
    options.audio = false;
    auto sound = CreateSoundSystem(machine, options);
    EXPECT_EQ(sound->Problem(), "");
    machine.ports.Out(0x331, 0x3F);  // UART mode
    EXPECT_EQ(machine.ports.In(0x330), 0xFE);
    machine.vectors.Set(kTimerVector, InterruptHandler{&NoteOnInterrupt, &machine});

    int64_t worstNs = INT64_MIN;
    int64_t firstNs = machine.NowNs() + 50'000'000;
    for (int n = 0; n < notes; ++n) {
      int64_t deadline =
          firstNs + int64_t(__int128(n) * kTickDivisor * 1'000'000'000 / kTimerClockHz);
      while (machine.NowNs() < deadline - 3'000'000) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      worstNs = std::max(worstNs, machine.NowNs() - deadline);
      machine.FireTimerInterruptAt(deadline);
    }
    receiver_.WaitFor(notes);
    sound->Silence();
    receiver_.WaitFor(notes + 16);
    return worstNs;
  }

  testsupport::JackTestServer server_;
  Receiver receiver_;
};

TEST_P(JackSinkTest, NotesArriveWholeOnTheTickGrid) {
  const int notes = GetParam() <= 64 ? 48 : 24;
  // A server without real-time scheduling on a busy machine misses cycles now and then (it
  // reports them as xruns) and may drop what such a cycle carried; and a busy host may wake this
  // test so late that an interrupt reaches the sink after its frame's cycle. Such a run proves
  // nothing either way, so it is repeated. A loss without an xrun is a fault.
  bool fair = false;
  for (int attempt = 0; attempt < 3 && !fair; ++attempt) {
    receiver_.Reset();
    int64_t handedLateNs = PlayGrid(notes);
    bool whole = receiver_.Count() == notes + 16;
    ASSERT_TRUE(whole || receiver_.Xruns() > 0) << receiver_.Count() << " of " << notes + 16;
    // The sink's margin beyond one period is 8 ms; a hand-over within 5 ms of the deadline is
    // still in time for its cycle.
    fair = whole && receiver_.Xruns() == 0 && handedLateNs < 5'000'000;
  }
  if (!fair) GTEST_SKIP() << "the JACK server dropped cycles, or the host woke us late, every run";

  ASSERT_EQ(receiver_.Count(), notes + 16);
  int64_t first = receiver_.At(0).frame;
  for (int n = 0; n < notes; ++n) {
    SCOPED_TRACE(n);
    const Receiver::Event& event = receiver_.At(n);
    ASSERT_EQ(event.length, 3);
    EXPECT_EQ(event.bytes[0], 0x90);
    EXPECT_EQ(event.bytes[1], (n + 1) & 0x7F);
    EXPECT_EQ(event.bytes[2], 100);
    double expected = double(n) * kTickDivisor * kRateHz / kTimerClockHz;
    EXPECT_NEAR(double(event.frame - first), expected, 1.0);
  }
  // The machine's end: all notes off on all sixteen channels.
  for (int channel = 0; channel < 16; ++channel) {
    SCOPED_TRACE(channel);
    const Receiver::Event& event = receiver_.At(notes + channel);
    ASSERT_EQ(event.length, 3);
    EXPECT_EQ(event.bytes[0], 0xB0 | channel);
    EXPECT_EQ(event.bytes[1], 123);
    EXPECT_EQ(event.bytes[2], 0);
  }
}

TEST_P(JackSinkTest, AnUnmatchedDestinationIsReportedButTheInterfaceStillWorks) {
  Machine machine;
  SoundOptions options;
  options.midiOut = "jack:nosuchclient";
  options.audio = false;
  auto sound = CreateSoundSystem(machine, options);
  EXPECT_NE(sound->Problem().find("\"nosuchclient\""), std::string::npos) << sound->Problem();
  EXPECT_NE(sound->Problem().find(":midi_out"), std::string::npos) << sound->Problem();
  machine.ports.Out(0x331, 0xFF);
  EXPECT_EQ(machine.ports.In(0x330), 0xFE);
}

INSTANTIATE_TEST_SUITE_P(Periods, JackSinkTest, ::testing::Values(64, 1024));

TEST(JackSink, WithoutAServerItSaysSoAndNothingAnswers) {
  setenv("JACK_NO_START_SERVER", "1", 1);
  setenv("JACK_DEFAULT_SERVER", ("nwabsent" + std::to_string(getpid())).c_str(), 1);
  Machine machine;
  SoundOptions options;
  options.midiOut = "jack";
  options.audio = false;
  auto sound = CreateSoundSystem(machine, options);
  unsetenv("JACK_DEFAULT_SERVER");
  EXPECT_NE(sound->Problem().find("JACK"), std::string::npos) << sound->Problem();
  machine.ports.Out(0x331, 0xFF);
  EXPECT_EQ(machine.ports.In(0x330), 0xFF);
  sound->Silence();
}

}  // namespace
}  // namespace pc
