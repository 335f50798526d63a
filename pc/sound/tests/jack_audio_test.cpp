// The embedded synthesizer's audio on a JACK server of the test's own (the dummy backend): the
// client's ports and their connections, a note from the keyboard path at the port within one
// period and one block, timed hits on the frames an offline render puts them on, and the
// choice of SDL when no server runs.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/sdl/audio_out.h"
#include "pc/sound/jack_audio_out.h"
#include "pc/sound/sound_system.h"
#include "pc/sound/synth/embedded_synth.h"
#include "pc/sound/synth/offline_renderer.h"
#include "tests/support/jack_test_server.h"
#include "tests/support/within.h"

namespace pc {
namespace {

using testsupport::Within;

using Clock = std::chrono::steady_clock;
constexpr int kRateHz = 48000;
constexpr int kPeriod = 64;
constexpr int kBlock = EmbeddedSynth::kBlockFrames;

// A client with two audio inputs that records the magnitude |L| + |R| of every frame from the
// moment it is armed, with the absolute frame of the first.
class AudioReceiver {
 public:
  static constexpr int64_t kCapacity = 6 * kRateHz;

  ~AudioReceiver() { Close(); }
  bool OpenWithin(const char* name, int seconds) {
    auto giveUp = Clock::now() + std::chrono::seconds(seconds);
    while (!(client_ = jack_client_open(name, JackNoStartServer, nullptr))) {
      if (Clock::now() >= giveUp) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    left_ = jack_port_register(client_, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    right_ = jack_port_register(client_, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &AudioReceiver::Process, this);
    jack_set_xrun_callback(client_, &AudioReceiver::Xrun, this);
    return left_ && right_ && jack_activate(client_) == 0;
  }
  void Close() {
    if (client_) jack_client_close(client_);
    client_ = nullptr;
  }
  bool Connect(const std::string& from, const char* to) {
    std::string port = std::string(jack_get_client_name(client_)) + ":" + to;
    return jack_connect(client_, from.c_str(), port.c_str()) == 0;
  }
  // Records from the next cycle on.
  void Arm() {
    armed_.store(false);
    count_.store(0);
    armed_.store(true);
  }
  int64_t Count() const { return count_.load(std::memory_order_acquire); }
  int64_t FirstFrame() const { return first_.load(std::memory_order_acquire); }
  const std::vector<float>& Samples() const { return samples_; }
  int Xruns() const { return xruns_.load(); }
  // The first recorded frame (absolute) at or above `threshold`, -1 if none.
  int64_t FirstAbove(float threshold) const {
    for (int64_t i = 0; i < Count(); ++i) {
      if (samples_[size_t(i)] >= threshold) return FirstFrame() + i;
    }
    return -1;
  }
  // The frame after the last one recorded: what a client sends now can sound there at the
  // earliest, since every frame before it has been delivered.
  int64_t NextFrame() const { return FirstFrame() + Count(); }
  // The server's time of the first recorded frame (its cycle's start), in microseconds.
  int64_t FirstUsecs() const { return firstUsecs_.load(std::memory_order_acquire); }
  jack_client_t* client() const { return client_; }

 private:
  static int Xrun(void* self) {
    ++static_cast<AudioReceiver*>(self)->xruns_;
    return 0;
  }
  static int Process(jack_nframes_t frames, void* self) {
    auto& r = *static_cast<AudioReceiver*>(self);
    if (!r.armed_.load(std::memory_order_acquire)) return 0;
    auto* l = static_cast<const float*>(jack_port_get_buffer(r.left_, frames));
    auto* rr = static_cast<const float*>(jack_port_get_buffer(r.right_, frames));
    int64_t count = r.count_.load(std::memory_order_relaxed);
    if (count == 0) {
      jack_nframes_t start = 0;
      jack_time_t usecs = 0, next = 0;
      float period = 0;
      jack_get_cycle_times(r.client_, &start, &usecs, &next, &period);
      r.first_.store(start, std::memory_order_relaxed);
      r.firstUsecs_.store(int64_t(usecs), std::memory_order_relaxed);
    }
    count = ReadJackAudioPorts(l, rr, frames, r.samples_.data(), count, kCapacity);
    r.count_.store(count, std::memory_order_release);
    return 0;
  }
  // The ports' samples, which the JACK server hands over from the client that wrote them in
  // this cycle (the thread sanitizer cannot see the hand-over: tsan.supp names this function).
  [[gnu::noinline]] static int64_t ReadJackAudioPorts(const float* left, const float* right,
                                                      jack_nframes_t frames, float* into,
                                                      int64_t count, int64_t capacity) {
    for (jack_nframes_t i = 0; i < frames && count < capacity; ++i, ++count)
      into[size_t(count)] = std::fabs(left[i]) + std::fabs(right[i]);
    return count;
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* left_ = nullptr;
  jack_port_t* right_ = nullptr;
  std::vector<float> samples_ = std::vector<float>(size_t(kCapacity));
  std::atomic<bool> armed_{false};
  std::atomic<int64_t> count_{0};
  std::atomic<int64_t> first_{0};
  std::atomic<int64_t> firstUsecs_{0};
  std::atomic<int> xruns_{0};
};

// Every frame where the signal reaches `threshold` after at least `gap` frames below it.
std::vector<int64_t> Onsets(const float* mono, int64_t count, float threshold, int64_t gap) {
  std::vector<int64_t> onsets;
  int64_t lastAbove = -gap - 1;
  for (int64_t i = 0; i < count; ++i) {
    if (mono[i] < threshold) continue;
    if (i - lastAbove > gap) onsets.push_back(i);
    lastAbove = i;
  }
  return onsets;
}

std::vector<std::string> Connections(jack_client_t* client, const std::string& port) {
  std::vector<std::string> names;
  const char** found =
      jack_port_get_all_connections(client, jack_port_by_name(client, port.c_str()));
  for (int i = 0; found && found[i]; ++i) names.emplace_back(found[i]);
  if (found) jack_free(found);
  return names;
}

class JackAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    std::string error;
    ASSERT_TRUE(server_.Start("nwaudio" + std::to_string(getpid()), kPeriod, error)) << error;
    ASSERT_TRUE(receiver_.OpenWithin("rec", 10)) << "jackd did not come up";
  }

  testsupport::JackTestServer server_;
  AudioReceiver receiver_;
};

TEST_F(JackAudio, PortsAreMadeAndGoToPlaybackUnlessToldNot) {
  struct Case {
    const char* setting;
    std::vector<std::string> left, right;
  };
  const Case cases[] = {
      {"jack", {"system:playback_1"}, {"system:playback_2"}},
      {"auto", {"system:playback_1"}, {"system:playback_2"}},
      {"jack:noconnect", {}, {}},
      {"auto:noconnect", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EmbeddedSynth synth;
    auto out = ChooseAudioOutput(c.setting, MakeSdlAudioOutput)(synth, AudioOutOptions{});
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Start(0));
    EXPECT_EQ(out->Problem(), "");
    auto* jack = dynamic_cast<JackAudioOut*>(out.get());
    ASSERT_NE(jack, nullptr) << "not on JACK";
    EXPECT_EQ(jack->ClientName(), "notewright-audio");
    ASSERT_NE(jack_port_by_name(receiver_.client(), "notewright-audio:out_l"), nullptr);
    ASSERT_NE(jack_port_by_name(receiver_.client(), "notewright-audio:out_r"), nullptr);
    EXPECT_EQ(Connections(receiver_.client(), "notewright-audio:out_l"), c.left);
    EXPECT_EQ(Connections(receiver_.client(), "notewright-audio:out_r"), c.right);
    out->Stop();
  }
}

// A server without real-time scheduling on a busy host misses cycles now and then (xruns); its
// frame clock then jumps against the wall clock. Such a run proves nothing either way and is
// repeated; a run without xruns must hold. `run` returns why it failed, or "".
template <typename Run>
void WithoutXruns(AudioReceiver& receiver, Run&& run) {
  std::string fault = "not run";
  for (int attempt = 0; attempt < 5 && !fault.empty(); ++attempt) {
    const int xrunsBefore = receiver.Xruns();
    fault = run();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(fault.empty() || receiver.Xruns() > xrunsBefore) << fault;
  }
  if (!fault.empty()) GTEST_SKIP() << "the JACK server missed cycles in every run: " << fault;
}

// The note the editor previews: sent from the main flow (prompt), it is at the port in the
// next cycle, its first sample within one period and one block of the frame it was sent at
// (the first frame the receiver had not been handed yet). Another client's cycle may be under
// way as it is sent, and that cycle's frames are the period it can miss.
TEST_F(JackAudio, AKeyboardNoteReachesThePortWithinAPeriodAndABlock) {
  Machine machine;
  SoundOptions options;
  options.midiOut = "synth";
  options.audio = true;
  options.audioOutput = ChooseAudioOutput("jack:noconnect", MakeSdlAudioOutput);
  auto sound = CreateSoundSystem(machine, options);
  ASSERT_EQ(sound->Problem(), "");
  sound->WaitReady();
  ASSERT_TRUE(receiver_.Connect("notewright-audio:out_l", "in_l"));
  ASSERT_TRUE(receiver_.Connect("notewright-audio:out_r", "in_r"));
  constexpr uint16_t kBase = 0x330;
  machine.ports.Out(kBase + 1, 0x3F);  // UART mode

  WithoutXruns(receiver_, [&]() -> std::string {
    std::string fault;
    for (uint8_t key : {60, 64, 67, 72, 76}) {
      receiver_.Arm();
      if (!Within(2, [&] { return receiver_.Count() >= 4 * kPeriod; })) return "no cycles";
      const int64_t sentFrame = receiver_.NextFrame();
      for (uint8_t byte : {uint8_t(0x90), key, uint8_t(100)}) machine.ports.Out(kBase, byte);
      if (!Within(2, [&] { return receiver_.FirstAbove(1e-4f) >= 0; }))
        return "key " + std::to_string(key) + " never sounded";
      const int64_t delay = receiver_.FirstAbove(1e-4f) - sentFrame;
      if (fault.empty() && (delay < 0 || delay > kPeriod + kBlock))
        fault = "key " + std::to_string(key) + " sounded " + std::to_string(delay) +
                " frames after it was sent";
      for (uint8_t byte : {uint8_t(0x80), key, uint8_t(0)}) machine.ports.Out(kBase, byte);
      // The release dies down before the next key.
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    }
    return fault;
  });
  sound->Silence();
}

// A row of claves stamped on a grid: at the port they lie within one block of where the
// offline renderer (the render tool's synthesizer) puts them, after the latency; and that
// latency is the synthesizer's own, to within a period and a block.
TEST_F(JackAudio, TimedHitsLieWhereTheOfflineRenderPutsThem) {
  constexpr int kHits = 12;
  constexpr int64_t kGridNs = 110'000'000;
  constexpr uint8_t kClaves = 75;
  EmbeddedSynth synth;
  ASSERT_TRUE(synth.WaitLoaded()) << synth.Error();
  // Machine time is JACK's clock here, from an origin of the test's choosing.
  const int64_t originUs = int64_t(jack_get_time());
  auto machineNow = [&] { return (int64_t(jack_get_time()) - originUs) * 1000; };

  // The reference first, on this thread: rendering while the output runs would take the cores
  // its cycles need. The hits are stamped from a start of 100 ms; each run plays them
  // from a later start a whole number of 4 ms (192 frames, three blocks) later, so that they
  // fall at the same offsets within the synthesizer's blocks as in the reference.
  constexpr int64_t kReferenceStartNs = 100'000'000;
  constexpr int64_t kStepNs = 4'000'000;
  constexpr int64_t kStepFrames = 192;
  std::vector<MidiMessage> hits;
  for (int i = 0; i < kHits; ++i) {
    // The grid's steps are not whole blocks: the hits fall at four offsets within one.
    MidiMessage on;
    on.timeNs = kReferenceStartNs + i * kGridNs + i * 1'000'000 / 3;
    on.length = 3;
    on.bytes = {0x99, kClaves, 110};
    hits.push_back(on);
  }
  const int64_t lengthNs = kHits * kGridNs + synth.LatencyNs() + 300'000'000;
  std::vector<int64_t> rendered;
  float threshold = 0;
  {
    OfflineRenderer renderer;
    ASSERT_TRUE(renderer.Ready()) << renderer.Error();
    for (const MidiMessage& m : hits) renderer.Add(m);
    const std::vector<float> stereo =
        renderer.Render(renderer.FramesFor(kReferenceStartNs + lengthNs));
    std::vector<float> reference(stereo.size() / 2);
    for (size_t i = 0; i < reference.size(); ++i)
      reference[i] = std::fabs(stereo[2 * i]) + std::fabs(stereo[2 * i + 1]);
    threshold = *std::max_element(reference.begin(), reference.end()) / 4;
    rendered = Onsets(reference.data(), int64_t(reference.size()), threshold, kRateHz / 20);
    ASSERT_EQ(rendered.size(), size_t(kHits));
  }

  WithoutXruns(receiver_, [&]() -> std::string {
    // A new output each run, tied to the server's clock a cycle or so after the receiver's
    // first recorded cycle, whose time then maps machine time onto frames.
    receiver_.Arm();
    if (!Within(2, [&] { return receiver_.Count() > 0; })) return "no cycles";
    std::string problem;
    bool noServer = false;
    auto out = JackAudioOut::Open(synth, false, problem, noServer);
    if (!out) return problem;
    if (!out->Start(machineNow())) return "the output does not start";
    if (!receiver_.Connect("notewright-audio:out_l", "in_l") ||
        !receiver_.Connect("notewright-audio:out_r", "in_r"))
      return "the ports do not connect";
    const int64_t steps = (machineNow() + 200'000'000 - kReferenceStartNs) / kStepNs + 1;
    const int64_t shiftNs = steps * kStepNs;
    for (MidiMessage m : hits) {
      m.timeNs += shiftNs;
      synth.Send(m);
    }
    const int64_t endNs = kReferenceStartNs + shiftNs + lengthNs;
    if (!Within(10, [&] { return machineNow() > endNs; })) return "the clock stood still";
    out->Stop();
    std::vector<int64_t> heard =
        Onsets(receiver_.Samples().data(), receiver_.Count(), threshold, kRateHz / 20);
    if (heard.size() != size_t(kHits)) return std::to_string(heard.size()) + " heard";
    // The JACK frame of machine time 0, from the server's time of the first recorded frame.
    const int64_t originFrame =
        receiver_.FirstFrame() - (receiver_.FirstUsecs() - originUs) * kRateHz / 1'000'000;
    const int64_t shiftFrames = steps * kStepFrames;
    auto offBy = [&](int i) {
      return receiver_.FirstFrame() + heard[size_t(i)] - originFrame - shiftFrames -
             rendered[size_t(i)];
    };
    // The latency is the synthesizer's own, in both: what is left is where the JACK cycle
    // and the machine's clock were tied, within a period and a block.
    const int64_t latency = offBy(0);
    if (std::llabs(latency) > kPeriod + kBlock)
      return "the first hit is " + std::to_string(latency) + " frames from its rendered frame";
    for (int i = 1; i < kHits; ++i) {
      if (std::llabs(offBy(i) - latency) > kBlock)
        return "hit " + std::to_string(i) + " is " + std::to_string(offBy(i) - latency) +
               " frames off";
    }
    return "";
  });
}

// The server goes away while the music plays: SDL's device (its dummy driver) takes the
// synthesizer over and the next note sounds there; until then SDL was never asked.
TEST_F(JackAudio, AServerThatGoesHandsTheMusicToSdl) {
  class Heard : public AudioTap {
   public:
    void Rendered(const float* stereo, int frames, int64_t) override {
      for (int i = 0; i < 2 * frames; ++i)
        if (std::fabs(stereo[i]) >= 1e-4f) sounded.store(true);
    }
    std::atomic<bool> sounded{false};
  } heard;
  std::atomic<int> sdlMade{0};
  AudioOutputMaker sdl = [&](EmbeddedSynth& synth, const AudioOutOptions& options) {
    ++sdlMade;
    auto out = std::make_unique<AudioOut>(synth, options);
    out->SetTap(&heard);
    return std::unique_ptr<AudioOutput>(std::move(out));
  };
  EmbeddedSynth synth;
  ASSERT_TRUE(synth.WaitLoaded()) << synth.Error();
  auto out = ChooseAudioOutput("jack", sdl)(synth, AudioOutOptions{});
  auto* jack = dynamic_cast<JackAudioOut*>(out.get());
  ASSERT_NE(jack, nullptr);
  ASSERT_TRUE(out->Start(0));
  ASSERT_TRUE(Within(2, [&] { return synth.FramePosition() > 0; }));
  EXPECT_EQ(sdlMade, 0);

  receiver_.Close();
  server_.Stop();
  ASSERT_TRUE(Within(5, [&] { return jack->OnFallback(); }));
  EXPECT_EQ(sdlMade, 1);
  MidiMessage on;
  on.prompt = true;
  on.length = 3;
  on.bytes = {0x90, 60, 100};
  synth.Send(on);
  EXPECT_TRUE(Within(5, [&] { return heard.sounded.load(); }));
  out->Stop();
}

TEST(JackAudioChoice, SettingsAreRead) {
  struct Case {
    const char* value;
    AudioRoute route;
    bool connect;
    bool problem;
  };
  const Case cases[] = {
      {"", AudioRoute::Auto, true, false},
      {"auto", AudioRoute::Auto, true, false},
      {"jack", AudioRoute::Jack, true, false},
      {"sdl", AudioRoute::Sdl, true, false},
      {"jack:noconnect", AudioRoute::Jack, false, false},
      {"auto:noconnect", AudioRoute::Auto, false, false},
      {":noconnect", AudioRoute::Auto, false, false},
      {"sdl:noconnect", AudioRoute::Auto, true, true},
      {"pulse", AudioRoute::Auto, true, true},
      {"JACK", AudioRoute::Auto, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    AudioChoice choice = ParseAudioChoice(c.value);
    EXPECT_EQ(choice.route, c.route);
    EXPECT_EQ(choice.connect, c.connect);
    EXPECT_EQ(!choice.problem.empty(), c.problem) << choice.problem;
  }
}

// No server runs (JACK_NO_START_SERVER, and a server name nobody uses): auto takes SDL without
// a word, jack says once that it cannot, and both play on SDL's dummy driver.
TEST(JackAudioChoice, WithoutAServerTheSoundGoesToSdl) {
  setenv("JACK_DEFAULT_SERVER", ("nwnone" + std::to_string(getpid())).c_str(), 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  struct Case {
    const char* setting;
    int problemLines;
  };
  for (const Case& c : {Case{"auto", 0}, Case{"", 0}, Case{"sdl", 0}, Case{"jack", 1},
                        Case{"jack:noconnect", 1}, Case{"loud", 1}}) {
    SCOPED_TRACE(c.setting);
    Machine machine;
    SoundOptions options;
    options.midiOut = "synth";
    options.audio = true;
    options.audioOutput = ChooseAudioOutput(c.setting, MakeSdlAudioOutput);
    auto sound = CreateSoundSystem(machine, options);
    const std::string problem = sound->Problem();
    EXPECT_EQ(std::count(problem.begin(), problem.end(), '\n') + (problem.empty() ? 0 : 1),
              c.problemLines)
        << problem;
    if (std::string(c.setting).rfind("jack", 0) == 0) {
      EXPECT_NE(problem.find("no JACK server is running"), std::string::npos) << problem;
    }
    // The output itself is SDL's (its dummy driver here) where nothing was said.
    if (c.problemLines == 0) {
      EmbeddedSynth synth;
      auto out = ChooseAudioOutput(c.setting, MakeSdlAudioOutput)(synth, AudioOutOptions{});
      EXPECT_NE(dynamic_cast<AudioOut*>(out.get()), nullptr);
    }
    // The synthesizer plays: the interface answers.
    machine.ports.Out(0x331, 0xFF);
    EXPECT_EQ(machine.ports.In(0x330), 0xFE);
    sound->Silence();
  }
  unsetenv("JACK_DEFAULT_SERVER");
}

}  // namespace
}  // namespace pc
