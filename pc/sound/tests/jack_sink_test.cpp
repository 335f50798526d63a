// The JACK path end to end: the program's bytes on an MPU-401 port, stamped by timer
// interrupts on the tick grid, arrive at another JACK client at the frames of that grid.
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
#include <string>
#include <thread>

#include "pc/machine.h"
#include "pc/sound/sound_system.h"

extern char** environ;

namespace pc {
namespace {

constexpr uint32_t kRateHz = 48000;
constexpr uint32_t kTickDivisor = 0x8000;  // the player's timer rate

// A JACK client of the test's own that records every MIDI event with its absolute frame.
class Receiver {
 public:
  struct Event {
    int64_t frame = 0;
    uint8_t length = 0;
    std::array<uint8_t, 3> bytes{};
  };
  static constexpr int kCapacity = 512;

  bool Open() {
    client_ = jack_client_open("nwprobe", JackNoStartServer, nullptr);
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
  // Between runs, while nothing is sent.
  void Reset() {
    count_ = 0;
    xruns_ = 0;
  }
  int Count() const { return count_.load(std::memory_order_acquire); }
  // Cycles the server could not complete in time: their events may be lost on the way.
  int Xruns() const { return xruns_.load(); }
  const Event& At(int i) const { return events_[i]; }
  bool WaitFor(int count) const {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Count() < count && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Count() >= count;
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
      Event& out = receiver.events_[at];
      out.frame = int64_t(cycleStart) + event.time;
      out.length = uint8_t(event.size);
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

// One note-on per timer interrupt, through the port as the player writes it.
void NoteOnInterrupt(void* context) {
  auto& machine = *static_cast<Machine*>(context);
  auto key = uint8_t(machine.InterruptCount() & 0x7F);
  for (uint8_t byte : {uint8_t(0x90), key, uint8_t(100)}) machine.ports.Out(0x330, byte);
}

class JackSinkTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (access("/usr/bin/jackd", X_OK) != 0) GTEST_SKIP() << "jackd is not installed";
    server_ = "nwtest" + std::to_string(getpid()) + "p" + std::to_string(GetParam());
    setenv("JACK_DEFAULT_SERVER", server_.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    std::string period = std::to_string(GetParam());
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

  // One run of the machine: interrupts on the tick grid, one note each, then the machine's end.
  // Each interrupt is handed over a few milliseconds before its deadline, as a timer thread
  // that woke late would not be, so that the run measures the sink's placement and not the
  // host's scheduling.
  void PlayGrid(int notes) {
    MachineConfig config;
    config.deterministic = false;
    Machine machine(config);
    SoundOptions options;
    options.midiOut = "jack:nwprobe";  // the receiver's port, made in SetUp
    options.audio = false;
    auto sound = CreateSoundSystem(machine, options);
    ASSERT_EQ(sound->Problem(), "");
    machine.ports.Out(0x331, 0x3F);  // UART mode
    ASSERT_EQ(machine.ports.In(0x330), 0xFE);
    machine.vectors.Set(kTimerVector, InterruptHandler{&NoteOnInterrupt, &machine});

    int64_t firstNs = machine.NowNs() + 50'000'000;
    for (int n = 0; n < notes; ++n) {
      int64_t deadline =
          firstNs + int64_t(__int128(n) * kTickDivisor * 1'000'000'000 / kTimerClockHz);
      while (machine.NowNs() < deadline - 3'000'000) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      machine.FireTimerInterruptAt(deadline);
    }
    receiver_.WaitFor(notes);
    sound->Silence();
    receiver_.WaitFor(notes + 16);
  }

  std::string server_;
  pid_t jackd_ = 0;
  Receiver receiver_;
};

TEST_P(JackSinkTest, NotesArriveWholeOnTheTickGrid) {
  const int notes = GetParam() <= 64 ? 48 : 24;
  // A server without real-time scheduling on a busy machine misses cycles now and then (it
  // reports them as xruns) and may drop what such a cycle carried; a run that lost events that
  // way proves nothing either way, so it is repeated. A loss without an xrun is a fault.
  bool whole = false;
  for (int attempt = 0; attempt < 3 && !whole; ++attempt) {
    receiver_.Reset();
    ASSERT_NO_FATAL_FAILURE(PlayGrid(notes));
    whole = receiver_.Count() == notes + 16;
    ASSERT_TRUE(whole || receiver_.Xruns() > 0) << receiver_.Count() << " of " << notes + 16;
  }
  if (!whole) GTEST_SKIP() << "the JACK server dropped cycles in every run";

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
