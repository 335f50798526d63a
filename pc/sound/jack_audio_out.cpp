#include "pc/sound/jack_audio_out.h"

#include <jack/jack.h>
#include <time.h>

#include <algorithm>
#include <chrono>

#include "pc/sound/jack_port_names.h"
#include "pc/sound/library_log.h"
#include "pc/sound/synth/embedded_synth.h"

namespace pc {

struct JackAudioOut::Client {
  jack_client_t* client = nullptr;
  jack_port_t* left = nullptr;
  jack_port_t* right = nullptr;
};

namespace {

constexpr const char* kNoConnect = ":noconnect";

// The output's own problem comes after the setting's.
std::string Joined(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  return first + "\n" + second;
}

// Another output with a problem said before its own (the setting that could not be read, the
// JACK server that could not be used).
class WithProblem : public AudioOutput {
 public:
  WithProblem(std::unique_ptr<AudioOutput> inner, std::string problem)
      : inner_(std::move(inner)), problem_(std::move(problem)) {}
  bool Start(int64_t machineNowNs) override { return inner_->Start(machineNowNs); }
  void Stop() override { inner_->Stop(); }
  std::string Problem() const override { return Joined(problem_, inner_->Problem()); }

 private:
  std::unique_ptr<AudioOutput> inner_;
  std::string problem_;
};

}  // namespace

AudioChoice ParseAudioChoice(const std::string& value) {
  AudioChoice choice;
  std::string route = value;
  const size_t suffix = route.size() >= 10 ? route.size() - 10 : std::string::npos;
  if (suffix != std::string::npos && route.compare(suffix, 10, kNoConnect) == 0) {
    choice.connect = false;
    route.resize(suffix);
  }
  if (route.empty() || route == "auto") {
    choice.route = AudioRoute::Auto;
  } else if (route == "jack") {
    choice.route = AudioRoute::Jack;
  } else if (route == "sdl" && choice.connect) {
    choice.route = AudioRoute::Sdl;
  } else {
    choice = AudioChoice{};
    choice.problem = "NOTEWRIGHT_AUDIO=" + value +
                     " is not auto, jack, sdl, auto:noconnect or jack:noconnect; auto is used.";
  }
  return choice;
}

JackAudioOut::JackAudioOut(EmbeddedSynth& synth, bool connect)
    : synth_(synth), connect_(connect), client_(std::make_unique<Client>()) {}

std::unique_ptr<JackAudioOut> JackAudioOut::Open(EmbeddedSynth& synth, bool connect,
                                                 std::string& problem, bool& noServer) {
  noServer = false;
  std::unique_ptr<JackAudioOut> out(new JackAudioOut(synth, connect));
  QuietenHostLibraries();
  jack_status_t status{};
  // Never a server of the program's own starting: one the user did not start would take the
  // sound card from under everything else.
  jack_client_t* client = jack_client_open(kClientName, JackNoStartServer, &status);
  if (!client) {
    noServer = (status & JackServerFailed) != 0;
    problem = noServer ? "JACK audio is unavailable: no JACK server is running."
                       : "JACK audio is unavailable: the JACK client could not be opened.";
    return nullptr;
  }
  out->client_->client = client;
  const uint32_t rate = jack_get_sample_rate(client);
  if (rate != uint32_t(synth.SampleRateHz())) {
    // The synthesizer's rate is fixed when it is made; resampling in the callback would blur
    // the frame every message is placed on.
    problem = "JACK audio is unavailable: the server runs at " + std::to_string(rate) +
              " Hz, the synthesizer at " + std::to_string(synth.SampleRateHz()) + " Hz.";
    return nullptr;  // the destructor closes the client
  }
  out->client_->left =
      jack_port_register(client, "out_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  out->client_->right =
      jack_port_register(client, "out_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  if (!out->client_->left || !out->client_->right) {
    problem = "JACK audio is unavailable: the ports out_l and out_r could not be registered.";
    return nullptr;
  }
  jack_set_process_callback(client, &JackAudioOut::ProcessCallback, out.get());
  jack_on_shutdown(client, &JackAudioOut::ShutdownCallback, out.get());
  return out;
}

JackAudioOut::~JackAudioOut() {
  Close();
}

bool JackAudioOut::Start(int64_t machineNowNs) {
  if (active_) return true;
  if (!client_->client || serverGone_) return false;
  machineMinusJackNs_ = machineNowNs - int64_t(jack_get_time()) * 1000;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  machineMinusMonotonicNs_ = machineNowNs - (int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
  anchored_ = false;
  if (jack_activate(client_->client) != 0) {
    problem_ = "JACK audio could not be started: the client could not be activated.";
    return false;
  }
  active_ = true;
  if (connect_) ConnectToPlayback();
  if (fallbackMaker_) {
    stopWatching_.store(false);
    watcher_ = std::thread([this] { Watch(); });
  }
  return true;
}

void JackAudioOut::SetFallback(AudioOutputMaker maker, AudioOutOptions options) {
  fallbackMaker_ = std::move(maker);
  fallbackOptions_ = std::move(options);
}

void JackAudioOut::Watch() {
  for (;;) {
    const uint32_t word = wakeWord_.load(std::memory_order_acquire);
    if (stopWatching_.load(std::memory_order_acquire)) return;
    if (serverGone_.load(std::memory_order_acquire)) break;
    wakeWord_.wait(word, std::memory_order_acquire);
  }
  handedOver_.store(true, std::memory_order_seq_cst);
  while (inProcess_.load(std::memory_order_seq_cst)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (stopWatching_.load(std::memory_order_acquire)) return;
  fallback_ = fallbackMaker_(synth_, fallbackOptions_);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t machineNowNs =
      int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec + machineMinusMonotonicNs_;
  if (fallback_ && fallback_->Start(machineNowNs)) onFallback_.store(true);
}

void JackAudioOut::StopWatching() {
  if (!watcher_.joinable()) return;
  stopWatching_.store(true, std::memory_order_release);
  wakeWord_.fetch_add(1, std::memory_order_release);
  wakeWord_.notify_all();
  watcher_.join();
}

void JackAudioOut::ConnectToPlayback() {
  const char** playback = jack_get_ports(client_->client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                         JackPortIsPhysical | JackPortIsInput);
  bool connected = false;
  if (playback && playback[0]) {
    // A single playback port (a mono device) takes both sides.
    const char* left = playback[0];
    const char* right = playback[1] ? playback[1] : playback[0];
    connected = jack_connect(client_->client, jack_port_name(client_->left), left) == 0 &&
                jack_connect(client_->client, jack_port_name(client_->right), right) == 0;
  }
  if (playback) jack_free(playback);
  if (!connected) {
    problem_ =
        Joined(problem_, std::string("JACK: no playback ports could be connected; connect ") +
                             jack_port_name(client_->left) + " and out_r yourself.");
  }
}

void JackAudioOut::Stop() {
  StopWatching();
  if (fallback_) {
    fallback_->Stop();
    fallback_.reset();
    onFallback_.store(false);
  }
  // Deactivation waits for a cycle under way: afterwards the synthesizer is not touched.
  if (active_.exchange(false) && !serverGone_) jack_deactivate(client_->client);
}

void JackAudioOut::Close() {
  Stop();
  if (!client_ || !client_->client) return;
  jack_client_close(client_->client);
  client_->client = nullptr;
}

std::string JackAudioOut::ClientName() const {
  return client_->client ? jack_get_client_name(client_->client) : "";
}

uint32_t JackAudioOut::PeriodFrames() const {
  return client_->client ? jack_get_buffer_size(client_->client) : 0;
}

int JackAudioOut::ProcessCallback(uint32_t frames, void* self) {
  static_cast<JackAudioOut*>(self)->Process(frames);
  return 0;
}

void JackAudioOut::ShutdownCallback(void* self) {
  // It may run anywhere, a signal handler's context included: a flag and a futex wake only.
  auto& out = *static_cast<JackAudioOut*>(self);
  out.serverGone_.store(true, std::memory_order_release);
  out.wakeWord_.fetch_add(1, std::memory_order_release);
  out.wakeWord_.notify_all();
}

void JackAudioOut::Process(uint32_t frames) {
  // JACK's real-time thread: no lock, no allocation, no wait. The synthesizer's Render is the
  // same call SDL's callback makes.
  inProcess_.store(true, std::memory_order_seq_cst);
  if (handedOver_.load(std::memory_order_seq_cst)) {
    // The fallback has the synthesizer (a last cycle after the server said it goes).
    std::fill_n(static_cast<float*>(jack_port_get_buffer(client_->left, frames)), frames, 0.0f);
    std::fill_n(static_cast<float*>(jack_port_get_buffer(client_->right, frames)), frames, 0.0f);
    inProcess_.store(false, std::memory_order_seq_cst);
    return;
  }
  const JackCycleStart cycle = CurrentJackCycle(client_->client);
  const jack_nframes_t cycleStart = cycle.frame;
  const jack_time_t cycleUsecs = cycle.usecs;
  if (!anchored_) {
    // Machine time and the server's frames are tied once, at the machine time of this first
    // cycle's first frame on the server's clock; from then on the synthesizer's frames are the
    // server's, one for one, as the JACK MIDI output maps its messages: music and MIDI sent to
    // one server land on the same frames, and the rows keep the tick grid in the server's
    // frames without drift. (SDL's output follows the machine's clock instead, against a
    // sound card's crystal; here the server's clock is the studio's.)
    anchored_ = true;
    cycleFrame_ = cycleStart;
    anchorFrame_ = cycleStart;
    synth_.StartClock(int64_t(cycleUsecs) * 1000 + machineMinusJackNs_);
    anchorSynthFrame_ = synth_.FramePosition();
  } else {
    cycleFrame_ += uint32_t(cycleStart - nextCycleStart_ + lastFrames_);  // wraps with JACK's
    if (cycleStart != nextCycleStart_) {
      // The server skipped cycles (an xrun): their frames were never asked for, so the
      // synthesizer's clock moves to this cycle's frame instead of running behind from now on.
      const __int128 synthFrame = anchorSynthFrame_ + (cycleFrame_ - anchorFrame_);
      const int rate = synth_.SampleRateHz();
      // The earliest nanosecond of that frame: StartClock's frame of it is that frame.
      synth_.StartClock(int64_t((synthFrame * 1'000'000'000 + rate - 1) / rate));
    }
  }
  lastFrames_ = frames;
  nextCycleStart_ = cycleStart + frames;
  auto* left = static_cast<float*>(jack_port_get_buffer(client_->left, frames));
  auto* right = static_cast<float*>(jack_port_get_buffer(client_->right, frames));
  // While the synthesizer is quiet its Render writes zeros without asking FluidSynth, so a
  // silent program costs the server little; there is no device to pause, as SDL's has.
  for (uint32_t done = 0; done < frames;) {
    const int slice = int(std::min<uint32_t>(frames - done, kSliceFrames));
    synth_.Render(interleaved_, slice);
    for (int i = 0; i < slice; ++i) {
      left[done + uint32_t(i)] = interleaved_[2 * i];
      right[done + uint32_t(i)] = interleaved_[2 * i + 1];
    }
    done += uint32_t(slice);
  }
  inProcess_.store(false, std::memory_order_seq_cst);
}

AudioOutputMaker ChooseAudioOutput(const std::string& setting, AudioOutputMaker fallback) {
  const AudioChoice choice = ParseAudioChoice(setting);
  return [choice, fallback](EmbeddedSynth& synth,
                            const AudioOutOptions& options) -> std::unique_ptr<AudioOutput> {
    std::string problem = choice.problem;
    if (choice.route != AudioRoute::Sdl) {
      std::string jackProblem;
      bool noServer = false;
      if (auto jack = JackAudioOut::Open(synth, choice.connect, jackProblem, noServer)) {
        // A server that goes away during the run hands the music to SDL's device.
        jack->SetFallback(fallback, options);
        if (problem.empty()) return jack;
        return std::make_unique<WithProblem>(std::move(jack), problem);
      }
      // Left to choose, the program takes SDL without a word when no server runs.
      if (choice.route == AudioRoute::Jack || !noServer)
        problem = Joined(problem, jackProblem + " The sound goes to SDL's audio device.");
    }
    std::unique_ptr<AudioOutput> out = fallback ? fallback(synth, options) : nullptr;
    if (!out || problem.empty()) return out;
    return std::make_unique<WithProblem>(std::move(out), problem);
  };
}

}  // namespace pc
