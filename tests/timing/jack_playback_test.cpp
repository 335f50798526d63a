// The player on a real-time machine, its timer thread waking as the host lets it, playing a
// note on every row at speed 1 through the JACK sink to a client of the test's own: the notes
// arrive on the tick grid to the frame, whatever the server's period.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "pc/sound/sound_system.h"
#include "playback_rig.h"

extern char** environ;

namespace timing {
namespace {

constexpr double kRateHz = 48000;
constexpr int kRows = 48;
constexpr uint8_t kKey = 64;

// Records every MIDI event with its absolute frame, from its own process callback.
class Receiver {
 public:
  struct Event {
    int64_t frame = 0;
    std::array<uint8_t, 3> bytes{};
  };
  static constexpr int kCapacity = 1024;

  bool Open() {
    client_ = jack_client_open("nwtiming", JackNoStartServer, nullptr);
    if (!client_) return false;
    port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &Receiver::Process, this);
    jack_set_xrun_callback(client_, &Receiver::Xrun, this);
    return port_ && jack_activate(client_) == 0;
  }
  void Close() {
    if (client_) jack_client_close(client_);
    client_ = nullptr;
  }
  ~Receiver() { Close(); }
  void Reset() {
    count_ = 0;
    xruns_ = 0;
  }
  int Xruns() const { return xruns_.load(); }
  // The note-ons received so far (the process callback has stopped writing when this is read
  // after the sink's Silence).
  std::vector<Event> NoteOns() const {
    std::vector<Event> notes;
    int count = count_.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
      if ((events_[i].bytes[0] & 0xF0) == 0x90 && events_[i].bytes[2] != 0)
        notes.push_back(events_[i]);
    return notes;
  }

 private:
  static int Xrun(void* self) {
    static_cast<Receiver*>(self)->xruns_.fetch_add(1);
    return 0;
  }
  static int Process(jack_nframes_t frames, void* self) {
    auto& receiver = *static_cast<Receiver*>(self);
    void* buffer = jack_port_get_buffer(receiver.port_, frames);
    jack_nframes_t cycleStart = jack_last_frame_time(receiver.client_);
    uint32_t n = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < n; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0) continue;
      int at = receiver.count_.load(std::memory_order_relaxed);
      if (at == kCapacity) break;
      Event& out = receiver.events_[size_t(at)];
      out.frame = int64_t(cycleStart) + event.time;
      out.bytes = {};
      for (size_t b = 0; b < event.size && b < out.bytes.size(); ++b)
        out.bytes[b] = event.buffer[b];
      receiver.count_.store(at + 1, std::memory_order_release);
    }
    return 0;
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::array<Event, kCapacity> events_{};
  std::atomic<int> count_{0};
  std::atomic<int> xruns_{0};
};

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
    if (access("/usr/bin/jackd", X_OK) != 0) GTEST_SKIP() << "jackd is not installed";
    server_ = "nwtiming" + std::to_string(getpid()) + "p" + std::to_string(GetParam().periodFrames);
    setenv("JACK_DEFAULT_SERVER", server_.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    std::string period = std::to_string(GetParam().periodFrames);
    const char* argv[] = {"jackd", "-n", server_.c_str(), "--no-realtime", "-d", "dummy", "-r",
                          "48000", "-p", period.c_str(),  nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int spawned = posix_spawn(&jackd_, "/usr/bin/jackd", &actions, nullptr,
                              const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!receiver_.Open()) {
      ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "jackd did not come up";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  void TearDown() override {
    receiver_.Close();
    if (jackd_ > 0) {
      kill(jackd_, SIGTERM);
      waitpid(jackd_, nullptr, 0);
    }
    unsetenv("JACK_DEFAULT_SERVER");
  }

  // The song from start to its Stop entry on a real-time machine, then the machine's end.
  void Play() {
    pc::MachineConfig config;
    config.deterministic = false;
    config.dos.echoToStdout = false;
    pc::Machine machine(config);
    pc::SoundOptions options;
    options.midiOut = "jack:nwtiming";
    options.audio = false;
    auto sound = pc::CreateSoundSystem(machine, options);
    ASSERT_EQ(sound->Problem(), "");

    machine.EnterMainFlow();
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
    machine.StopTimerThread();
    machine.LeaveMainFlow();
    sound->Silence();  // lets the queued messages out before the client leaves
  }

  std::string server_;
  pid_t jackd_ = 0;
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
