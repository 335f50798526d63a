// The player on a real-time machine, its timer thread waking as the host lets it, playing a
// note on every row at speed 1 through the JACK sink to a client of the test's own: the notes
// arrive on the tick grid to the frame, whatever the server's period.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "playback_rig.h"
#include "tests/support/jack_test_server.h"
#include "tests/timing/jack_session.h"

namespace timing {
namespace {

constexpr double kRateHz = 48000;
constexpr int kRows = 48;
constexpr uint8_t kKey = 64;

using Receiver = testsupport::JackReceiver;

struct Run {
  int periodFrames;
  // Added to every wake-up of the timer thread: a host that lets the thread run late.
  int64_t extraLatenessNs;
};

void PrintTo(const Run& run, std::ostream* out) {
  *out << run.periodFrames << " frames, " << run.extraLatenessNs / 1000 << " us late";
}

// Holds the interrupt back until `extraLatenessNs` after its deadline, then runs the handler
// the program installed.
struct LateInterrupt {
  pc::Machine* machine = nullptr;
  pc::InterruptHandler inner{};
  int64_t extraLatenessNs = 0;

  static void Entry(void* context) {
    auto& late = *static_cast<LateInterrupt*>(context);
    const int64_t until = late.machine->NowNs() + late.extraLatenessNs;
    while (pc::MonotonicNs() - late.machine->StartTimeNs() < until) {
    }
    late.inner();
  }
};

class JackPlayback : public ::testing::TestWithParam<Run> {
 protected:
  void SetUp() override {
    if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    std::string error;
    ASSERT_TRUE(server_.Start(
        "nwtiming" + std::to_string(getpid()) + "p" + std::to_string(GetParam().periodFrames),
        GetParam().periodFrames, error))
        << error;
    ASSERT_TRUE(receiver_.OpenWithin("nwtiming", 10)) << "jackd did not come up";
  }
  void TearDown() override {
    receiver_.Close();
    server_.Stop();
  }

  // The song from start to its Stop entry on a real-time machine, then the machine's end.
  void Play() {
    RealTimeJackSession jack("jack:nwtiming");
    ASSERT_EQ(jack.problems, "");
    pc::Machine& machine = jack.machine;
    RowSong song;
    song.key = kKey;
    song.speed = 1;
    song.rows = kRows;
    PlaybackRig rig(machine, song);
    ASSERT_TRUE(rig.Install());
    LateInterrupt late{&machine, machine.vectors.Get(pc::kTimerVector), GetParam().extraLatenessNs};
    if (late.extraLatenessNs > 0)
      machine.vectors.Set(pc::kTimerVector, pc::InterruptHandler{&LateInterrupt::Entry, &late});
    rig.Start();
    machine.StartTimerThread();
    bool playing = true;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (playing && std::chrono::steady_clock::now() < giveUp) {
      machine.WithLockReleased([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
      playing = rig.player.playing == player::kPlaying;
    }
    EXPECT_FALSE(playing);
    rig.timer.TimerRemove();
    jack.session.Stop();  // silences the devices, which lets the queued messages out
  }

  testsupport::JackTestServer server_;
  Receiver receiver_;
};

// Why the received note-ons are not one per row on the tick grid to the frame, or "".
std::string OffTheGrid(const std::vector<Receiver::Event>& notes) {
  if (notes.size() != size_t(kRows))
    return std::to_string(notes.size()) + " notes of " + std::to_string(kRows);
  const double tickFrames = kRateHz * player::kFastDivisor / pc::kTimerClockHz;
  for (int n = 0; n < kRows; ++n) {
    const Receiver::Event& note = notes[size_t(n)];
    double off = double(note.frame - notes[0].frame) - n * tickFrames;
    if (note.bytes[1] != kKey || off > 1.0 || off < -1.0)
      return "note " + std::to_string(n) + ": key " + std::to_string(note.bytes[1]) + ", " +
             std::to_string(off) + " frames off the grid";
  }
  return "";
}

TEST_P(JackPlayback, NotesOfEveryRowArriveOnTheTickGridToTheFrame) {
  // A server without real-time scheduling on a busy host misses cycles now and then (xruns);
  // its frame clock then jumps against the wall clock, and what those cycles carried may be
  // lost or misplaced. Such a run proves nothing either way and is repeated; a run without
  // xruns must be exact.
  std::string fault = "not run";
  int xruns = 0;
  for (int attempt = 0; attempt < 5 && !fault.empty(); ++attempt) {
    receiver_.Reset();
    ASSERT_NO_FATAL_FAILURE(Play());
    fault = OffTheGrid(receiver_.NoteOns());
    xruns = receiver_.Xruns();
    ASSERT_TRUE(fault.empty() || xruns > 0) << fault;
  }
  if (!fault.empty()) GTEST_SKIP() << "the JACK server missed cycles in every run: " << fault;
}

// Three milliseconds is more than the timer thread was ever seen late on a loaded build host,
// and more than a whole period of 64 frames.
INSTANTIATE_TEST_SUITE_P(Periods, JackPlayback,
                         ::testing::Values(Run{64, 0}, Run{1024, 0}, Run{64, 3'000'000},
                                           Run{1024, 3'000'000}),
                         [](const ::testing::TestParamInfo<Run>& info) {
                           return std::to_string(info.param.periodFrames) + "Frames" +
                                  (info.param.extraLatenessNs ? "Late" : "AsWoken");
                         });

}  // namespace
}  // namespace timing
