// A note-on to its first sample, through the two roads the embedded synthesizer's audio takes:
// a JACK server's process callback (a private jackd, dummy backend, 64-frame periods) and SDL's
// audio device (its dummy driver, the program's default buffer of 256 frames). The note is sent
// as the editor sends a previewed note (prompt); the time runs on the steady clock from the send
// until the first sample above a small threshold is handed on: to a receiving JACK client's
// input port, or by SDL's callback to the device. The figure is the JACK road's time as a
// ratio of SDL's, measured in turn in the same process ("jack_vs_sdl"), beside both in ms.
#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "pc/sdl/audio_out.h"
#include "pc/sound/jack_audio_out.h"
#include "pc/sound/synth/embedded_synth.h"
#include "tests/support/jack_test_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kThreshold = 1e-4f;
constexpr int kPeriodFrames = 64;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// The moment the first sample at or above the threshold was seen, once armed; 0 until then.
class FirstSample {
 public:
  void Arm() { seenNs_.store(0, std::memory_order_release); }
  void Look(const float* a, const float* b, int frames, int stride) {
    if (seenNs_.load(std::memory_order_relaxed) != 0) return;
    for (int i = 0; i < frames; ++i) {
      if (std::fabs(a[i * stride]) + std::fabs(b[i * stride]) >= kThreshold) {
        seenNs_.store(NowNs(), std::memory_order_release);
        return;
      }
    }
  }
  int64_t SeenNs() const { return seenNs_.load(std::memory_order_acquire); }

 private:
  std::atomic<int64_t> seenNs_{-1};  // -1: not armed
};

class SdlTap : public pc::AudioTap {
 public:
  explicit SdlTap(FirstSample& first) : first_(first) {}
  void Rendered(const float* stereo, int frames, int64_t) override {
    first_.Look(stereo, stereo + 1, frames, 2);
  }

 private:
  FirstSample& first_;
};

// A JACK client with two audio inputs that looks for the first sample.
class JackInput {
 public:
  explicit JackInput(FirstSample& first) : first_(first) {}
  ~JackInput() {
    if (client_) jack_client_close(client_);
  }
  bool Open() {
    for (int tries = 0; tries < 200 && !client_; ++tries) {
      client_ = jack_client_open("bench_in", JackNoStartServer, nullptr);
      if (!client_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!client_) return false;
    left_ = jack_port_register(client_, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    right_ = jack_port_register(client_, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &JackInput::Process, this);
    return left_ && right_ && jack_activate(client_) == 0;
  }
  bool Connect() {
    return jack_connect(client_, "notewright-audio:out_l", "bench_in:in_l") == 0 &&
           jack_connect(client_, "notewright-audio:out_r", "bench_in:in_r") == 0;
  }

 private:
  static int Process(jack_nframes_t frames, void* self) {
    auto& in = *static_cast<JackInput*>(self);
    in.first_.Look(static_cast<const float*>(jack_port_get_buffer(in.left_, frames)),
                   static_cast<const float*>(jack_port_get_buffer(in.right_, frames)), int(frames),
                   1);
    return 0;
  }
  FirstSample& first_;
  jack_client_t* client_ = nullptr;
  jack_port_t* left_ = nullptr;
  jack_port_t* right_ = nullptr;
};

// Sends a prompt note-on, waits for its first sample, releases it and lets it die away.
// Seconds from the send to the sample, or -1 when it never came.
double OneNote(pc::EmbeddedSynth& synth, FirstSample& first, uint8_t key) {
  pc::MidiMessage on;
  on.prompt = true;
  on.length = 3;
  on.bytes = {0x90, key, 100};
  first.Arm();
  const int64_t sentNs = NowNs();
  synth.Send(on);
  const auto giveUp = Clock::now() + std::chrono::seconds(2);
  while (first.SeenNs() == 0 && Clock::now() < giveUp) std::this_thread::yield();
  const int64_t seenNs = first.SeenNs();
  pc::MidiMessage off = on;
  off.bytes = {0x80, key, 0};
  synth.Send(off);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  return seenNs > 0 ? double(seenNs - sentNs) / 1e9 : -1;
}

void BM_NoteOnToFirstSample(benchmark::State& state) {
  state.SetLabel("reference: SDL's dummy driver, 256-frame buffer");
  if (!testsupport::JackTestServer::Installed()) {
    state.SkipWithError("jackd is not installed");
    return;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  testsupport::JackTestServer server;
  std::string error;
  if (!server.Start("nwbench" + std::to_string(getpid()), kPeriodFrames, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  FirstSample jackFirst, sdlFirst;
  JackInput input(jackFirst);
  if (!input.Open()) {
    state.SkipWithError("jackd did not come up");
    return;
  }
  // One synthesizer each, so that neither output's clock moves the other's.
  pc::EmbeddedSynth jackSynth, sdlSynth;
  if (!jackSynth.WaitLoaded() || !sdlSynth.WaitLoaded()) {
    state.SkipWithError(jackSynth.Error().c_str());
    return;
  }
  std::string problem;
  bool noServer = false;
  auto jack = pc::JackAudioOut::Open(jackSynth, false, problem, noServer);
  if (!jack || !jack->Start(0) || !input.Connect()) {
    state.SkipWithError(("JACK audio does not start: " + problem).c_str());
    return;
  }
  pc::AudioOutOptions sdlOptions;
  sdlOptions.bufferFrames = 256;
  sdlOptions.sleepWhenSilent = false;
  pc::AudioOut sdl(sdlSynth, sdlOptions);
  SdlTap tap(sdlFirst);
  sdl.SetTap(&tap);
  if (!sdl.Start(0)) {
    state.SkipWithError("SDL's dummy driver does not start");
    return;
  }
  double jackTotal = 0, sdlTotal = 0;
  int notes = 0;
  uint8_t key = 48;
  for (auto _ : state) {
    // In turn, so that a busy moment of the host falls on both alike.
    const double viaJack = OneNote(jackSynth, jackFirst, key);
    const double viaSdl = OneNote(sdlSynth, sdlFirst, key);
    if (viaJack < 0 || viaSdl < 0) {
      state.SkipWithError("a note never sounded");
      break;
    }
    state.SetIterationTime(viaJack);
    jackTotal += viaJack;
    sdlTotal += viaSdl;
    ++notes;
    key = uint8_t(48 + (key - 47) % 24);
  }
  sdl.Stop();
  jack->Stop();
  if (notes == 0) return;
  state.counters["jack_ms"] = 1e3 * jackTotal / notes;
  state.counters["sdl_ms"] = 1e3 * sdlTotal / notes;
  state.counters["jack_vs_sdl"] = jackTotal / sdlTotal;
}
BENCHMARK(BM_NoteOnToFirstSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
