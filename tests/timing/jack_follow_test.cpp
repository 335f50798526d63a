// Following an outside clock on a real-time machine through JACK: a client of the test's own
// sends MIDI clock into the JACK MIDI input, with jitter and a ramp; the machine's timer follows
// it and the rows' note-ons come out of the JACK output, each within one JACK period of the
// clock it belongs to (after the output's fixed latency).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "editor/timer/clock_follow.h"
#include "playback_rig.h"
#include "tests/support/jack_test_server.h"
#include "tests/timing/jack_session.h"

namespace timing {
namespace {

constexpr double kRateHz = 48000;
constexpr int kPeriodFrames = 256;
constexpr int kRows = 32;
// The clocks before the start: the follower's averaging and settling.
constexpr int kLeadClocks = 72;
// The JACK output places a message one period and 8 ms after its deadline.
constexpr double kOutputLatencyFrames = kPeriodFrames + 0.008 * kRateHz;

struct Tempo {
  double bpm, bpmEnd;
  const char* name;
};

class JackFollow : public ::testing::TestWithParam<Tempo> {
 protected:
  void SetUp() override {
    if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    std::string error;
    ASSERT_TRUE(server_.Start("nwfollow" + std::to_string(getpid()) + GetParam().name,
                              kPeriodFrames, error))
        << error;
    ASSERT_TRUE(receiver_.OpenWithin("nwfollowout", 10)) << "jackd did not come up";
    ASSERT_TRUE(master_.Open("nwmaster"));
  }
  void TearDown() override {
    master_.Close();
    receiver_.Close();
    server_.Stop();
  }

  // The master's clocks, from `origin` on: the tempo going from bpm to bpmEnd over the rows
  // played, each clock moved by up to 1 ms either way. Their ideal frames go to `ideal`.
  std::vector<testsupport::JackSender::Message> Clocks(int64_t origin, std::vector<double>& ideal) {
    const Tempo tempo = GetParam();
    std::mt19937 random(17);
    std::uniform_real_distribution<double> jitter(-0.001 * kRateHz, 0.001 * kRateHz);
    const int count = kLeadClocks + 6 * kRows + 24;
    std::vector<testsupport::JackSender::Message> clocks;
    double frame = double(origin);
    for (int k = 0; k < count; ++k) {
      const double along = std::clamp(double(k - kLeadClocks) / (6 * kRows), 0.0, 1.0);
      frame += kRateHz * 60 / ((tempo.bpm + (tempo.bpmEnd - tempo.bpm) * along) * 24);
      ideal.push_back(frame);
      testsupport::JackSender::Message clock;
      clock.frame = int64_t(std::llround(frame + jitter(random)));
      clock.bytes[0] = 0xF8;
      clocks.push_back(clock);
    }
    return clocks;
  }

  // Plays the song's rows on the followed clock; the note-ons' frames go to `onsets`.
  void Play(std::vector<double>& ideal, std::vector<int64_t>& onsets) {
    RealTimeJackSession jack("jack:nwfollowout", "jack:nwmaster");
    ASSERT_EQ(jack.problems, "");
    pc::Machine& machine = jack.machine;
    RowSong song;
    song.speed = 6;
    song.rows = kRows;
    PlaybackRig rig(machine, song);
    ASSERT_TRUE(rig.Install());
    WatchedInterrupt watched{&machine, machine.vectors.Get(pc::kTimerVector)};
    machine.vectors.Set(pc::kTimerVector, pc::InterruptHandler{&WatchedInterrupt::Entry, &watched});
    machine.SetFollowingClock(true);
    machine.StartTimerThread();
    master_.Schedule(Clocks(master_.FrameNow() + int64_t(0.1 * kRateHz), ideal));
    // The rows start with the interrupt after the lead clocks, which falls on a clock.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (master_.Sent() < kLeadClocks && std::chrono::steady_clock::now() < giveUp)
      machine.WithLockReleased([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    rig.Start();
    while (rig.player.Playing() && std::chrono::steady_clock::now() < giveUp)
      machine.WithLockReleased([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    EXPECT_FALSE(rig.player.Playing());
    machine.SetFollowingClock(false);
    machine.vectors.Set(pc::kTimerVector, watched.inner);
    rig.timer.TimerRemove();
    latestInterruptNs_ = watched.latestNs;
    jack.session.Stop();
    for (const testsupport::JackReceiver::Event& note : receiver_.NoteOns())
      onsets.push_back(note.frame);
  }

  testsupport::JackTestServer server_;
  testsupport::JackReceiver receiver_;
  testsupport::JackSender master_;
  int64_t latestInterruptNs_ = 0;
};

// Why the rows are not each within a period of their clock, or "". The first row's clock is
// the one its onset lies on (after the latency); row r's is 6 r clocks later.
std::string RowsOffTheirClocks(const std::vector<double>& ideal,
                               const std::vector<int64_t>& onsets) {
  if (onsets.size() != size_t(kRows))
    return std::to_string(onsets.size()) + " rows for " + std::to_string(kRows);
  size_t first = 0;
  for (size_t c = 1; c < ideal.size(); ++c)
    if (std::abs(onsets[0] - kOutputLatencyFrames - ideal[c]) <
        std::abs(onsets[0] - kOutputLatencyFrames - ideal[first]))
      first = c;
  if (first < size_t(kLeadClocks) - 2) return "the rows began before the start";
  for (size_t r = 0; r < onsets.size(); ++r) {
    const size_t clock = first + 6 * r;
    if (clock >= ideal.size()) return "more rows than clocks";
    const double off = double(onsets[r]) - kOutputLatencyFrames - ideal[clock];
    if (std::abs(off) > kPeriodFrames)
      return "row " + std::to_string(r) + ": " + std::to_string(off) + " frames off its clock";
  }
  return "";
}

TEST_P(JackFollow, RowsFollowTheClockWithinAPeriod) {
  std::string fault = "not run";
  for (int attempt = 0; attempt < 3 && !fault.empty(); ++attempt) {
    receiver_.Reset();
    std::vector<double> ideal;
    std::vector<int64_t> onsets;
    ASSERT_NO_FATAL_FAILURE(Play(ideal, onsets));
    fault = RowsOffTheirClocks(ideal, onsets);
    // A run in which the server missed cycles proves nothing, nor one in which the host held
    // the timer thread back past the output's latency (as under a sanitizer's slowness).
    const bool hostLate = latestInterruptNs_ > int64_t(kOutputLatencyFrames / kRateHz * 1e9);
    ASSERT_TRUE(fault.empty() || receiver_.Xruns() > 0 || hostLate)
        << fault << " (latest interrupt " << latestInterruptNs_ / 1000 << " us late)";
    if (!fault.empty()) {
      master_.Close();
      ASSERT_TRUE(master_.Open("nwmaster"));
    }
  }
  if (!fault.empty())
    GTEST_SKIP() << "the JACK server missed cycles or the timer thread ran late in every run: "
                 << fault;
}

// The editor's answer to the master's transport, on the playback rig: its Start, F2 and the
// follower's word on the row in play, as the editor's interrupt hooks give them.
struct RigTransport {
  PlaybackRig* rig = nullptr;
  bool started = false;
  bool held = false;

  static void BeforeTick(void* self) {
    auto& transport = *static_cast<RigTransport*>(self);
    editor::FollowPlayback playback;
    playback.context = self;
    playback.startAtTop = [](void* context) {
      auto& t = *static_cast<RigTransport*>(context);
      t.rig->Start();
      t.started = true;
    };
    playback.resume = [](void* context) {
      static_cast<RigTransport*>(context)->rig->player.Resume();
    };
    playback.started = [](void* context) { return static_cast<RigTransport*>(context)->started; };
    editor::FollowTransport(transport.rig->machine.follower, transport.rig->player, playback,
                            transport.held);
  }
  static void AfterTick(void* self) {
    auto& transport = *static_cast<RigTransport*>(self);
    transport.rig->machine.follower.SetRowTicks(transport.rig->timer.rowTicks);
    transport.rig->machine.follower.SetPlaying(transport.rig->player.Playing());
  }
};

// A song position then Continue from the master, between two clocks: the row asked for
// sounds first, on the first clock after the Continue (after the output's latency), within a
// period; the rows after it every six clocks.
TEST(JackFollowTransport, TheSongPositionLandsOnTheRowAskedFor) {
  if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  testsupport::JackTestServer server;
  std::string error;
  ASSERT_TRUE(server.Start("nwspp" + std::to_string(getpid()), kPeriodFrames, error)) << error;
  testsupport::JackReceiver receiver;
  ASSERT_TRUE(receiver.OpenWithin("nwfollowout", 10)) << "jackd did not come up";
  testsupport::JackSender master;
  ASSERT_TRUE(master.Open("nwmaster"));
  constexpr int kAskedRow = 20, kRowsAfter = 6;
  constexpr double kClockFrames = kRateHz * 60 / (120 * 24);

  std::string fault = "not run";
  for (int attempt = 0; attempt < 3 && !fault.empty(); ++attempt) {
    receiver.Reset();
    RealTimeJackSession jack("jack:nwfollowout", "jack:nwmaster");
    ASSERT_EQ(jack.problems, "");
    pc::Machine& machine = jack.machine;
    RowSong song;
    song.speed = 6;
    song.rows = 40;
    song.key = 30;
    song.keyStep = 1;
    PlaybackRig rig(machine, song);
    ASSERT_TRUE(rig.Install());
    RigTransport transport{&rig};
    rig.timer.beforeTick = editor::ViewHook{&RigTransport::BeforeTick, &transport};
    rig.timer.everyInterrupt = editor::ViewHook{&RigTransport::AfterTick, &transport};
    WatchedInterrupt watched{&machine, machine.vectors.Get(pc::kTimerVector)};
    machine.vectors.Set(pc::kTimerVector, pc::InterruptHandler{&WatchedInterrupt::Entry, &watched});
    machine.SetFollowingClock(true);
    machine.StartTimerThread();

    // The lead clocks, the song position and Continue a third of a clock after the last of
    // them, then the clocks of the rows.
    std::vector<testsupport::JackSender::Message> messages;
    const double origin = double(master.FrameNow()) + 0.1 * kRateHz;
    std::vector<double> clockFrames;
    for (int k = 0; k < kLeadClocks + 6 * kRowsAfter + 3; ++k) {
      const double frame = origin + k * kClockFrames;
      clockFrames.push_back(frame);
      testsupport::JackSender::Message clock;
      clock.frame = int64_t(std::llround(frame));
      clock.bytes[0] = 0xF8;
      messages.push_back(clock);
      if (k == kLeadClocks - 1) {
        testsupport::JackSender::Message position;
        position.frame = int64_t(std::llround(frame + kClockFrames / 3));
        position.length = 3;
        position.bytes = {0xF2, uint8_t(kAskedRow & 0x7F), uint8_t(kAskedRow >> 7)};
        messages.push_back(position);
        testsupport::JackSender::Message resume = position;
        resume.length = 1;
        resume.bytes = {0xFB, 0, 0};
        messages.push_back(resume);
      }
    }
    master.Schedule(messages);
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (master.Sent() < master.Scheduled() && std::chrono::steady_clock::now() < giveUp)
      machine.WithLockReleased([] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    machine.WithLockReleased([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
    machine.SetFollowingClock(false);
    if (rig.player.Playing()) rig.player.Stop();
    machine.vectors.Set(pc::kTimerVector, watched.inner);
    rig.timer.TimerRemove();
    jack.session.Stop();

    const std::vector<testsupport::JackReceiver::Event> notes = receiver.NoteOns();
    fault = "";
    if (notes.size() < size_t(kRowsAfter)) {
      fault = std::to_string(notes.size()) + " rows";
    } else {
      for (int r = 0; r < kRowsAfter && fault.empty(); ++r) {
        const testsupport::JackReceiver::Event& note = notes[size_t(r)];
        if (note.bytes[1] != song.key + kAskedRow + r) {
          fault = "row " + std::to_string(r) + " sounds key " + std::to_string(note.bytes[1]);
          break;
        }
        const double clock = clockFrames[size_t(kLeadClocks + 6 * r)];
        const double off = double(note.frame) - kOutputLatencyFrames - clock;
        if (std::abs(off) > kPeriodFrames)
          fault = "row " + std::to_string(r) + ": " + std::to_string(off) + " frames off its clock";
      }
    }
    const bool hostLate = watched.latestNs > int64_t(kOutputLatencyFrames / kRateHz * 1e9);
    ASSERT_TRUE(fault.empty() || receiver.Xruns() > 0 || hostLate) << fault;
    if (!fault.empty()) {
      master.Close();
      ASSERT_TRUE(master.Open("nwmaster"));
    }
  }
  if (!fault.empty())
    GTEST_SKIP() << "the JACK server missed cycles or the timer thread ran late in every run: "
                 << fault;
}

INSTANTIATE_TEST_SUITE_P(Tempi, JackFollow,
                         ::testing::Values(Tempo{90, 90, "At90"}, Tempo{120, 120, "At120"},
                                           Tempo{173.2, 173.2, "At173"},
                                           Tempo{120, 150, "Ramp120To150"}),
                         [](const ::testing::TestParamInfo<Tempo>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace timing
