#include "pc/sdl/audio_out.h"

#include <SDL.h>
#include <pthread.h>
#include <time.h>

#include <chrono>

#include "pc/sound/library_log.h"
#include "pc/sound/synth/embedded_synth.h"

namespace pc {
namespace {

// How often an awake sleeper looks whether the synthesizer has gone quiet. It only decides
// when the device pauses; what wakes it is the next message, at once.
// Four times a second; between two, a stop is looked for every 50 ms.
constexpr int kStopChecksPerQuietCheck = 5;
constexpr auto kStopCheckPeriod = std::chrono::milliseconds(50);

int64_t MonotonicNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

AudioOut::AudioOut(EmbeddedSynth& synth, AudioOutOptions options)
    : synth_(synth), options_(std::move(options)) {}

std::unique_ptr<AudioOutput> MakeSdlAudioOutput(EmbeddedSynth& synth,
                                                const AudioOutOptions& options) {
  return std::make_unique<AudioOut>(synth, options);
}

AudioOut::~AudioOut() {
  Stop();
}

void AudioOut::Callback(void* self, uint8_t* stream, int bytes) {
  // The audio thread: no lock, no allocation, no log.
  auto& out = *static_cast<AudioOut*>(self);
  const int64_t nowNs = MonotonicNowNs();
  if (out.resumed_.exchange(false, std::memory_order_acq_rel)) {
    // The sample clock stood still while the device slept: it starts again from now, so that
    // the message that woke it plays its latency after it was sent, not the sleep's length.
    out.synth_.StartClock(nowNs + out.machineMinusMonotonicNs_);
  } else if (out.options_.followDeviceClock) {
    out.synth_.FollowClock(nowNs + out.machineMinusMonotonicNs_);
  }
  float* stereo = reinterpret_cast<float*>(stream);
  const int frames = bytes / int(2 * sizeof(float));
  out.synth_.Render(stereo, frames);
  if (out.tap_) out.tap_->Rendered(stereo, frames, nowNs);
}

void AudioOut::Sleeper() {
  pthread_setname_np(pthread_self(), "audio sleeper");
  while (!stopping_.load(std::memory_order_seq_cst)) {
    if (!synth_.TrySleep()) {
      for (int check = 0; check < kStopChecksPerQuietCheck; ++check) {
        if (stopping_.load(std::memory_order_acquire)) return;
        std::this_thread::sleep_for(kStopCheckPeriod);
      }
      continue;
    }
    // Stop sets its flag before it wakes the synthesizer: seen here, or its wake sees the sleep.
    if (stopping_.load(std::memory_order_seq_cst)) {
      synth_.Wake();
      return;
    }
    // A paused SDL device still runs its thread at the buffer rate, writing silence; a locked
    // one waits on the lock before its next callback, and the thread sleeps. This thread takes
    // the lock and gives it back, as the lock requires.
    SDL_LockAudioDevice(device_);
    sleeping_.store(true, std::memory_order_release);
    synth_.WaitWhileAsleep();
    sleeping_.store(false, std::memory_order_release);
    resumed_.store(true, std::memory_order_release);
    SDL_UnlockAudioDevice(device_);
  }
}

bool AudioOut::Open(const char* driver) {
  QuietenHostLibraries();  // SDL's ALSA driver would print ALSA's lines on a machine without a card
  // SDL picks its audio driver when the subsystem starts; the hint is what SDL_AUDIODRIVER
  // would say.
  if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  // SIGINT and SIGTERM are the program's own (pc/os/console.h), not SDL's quit events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return false;
  }
  subsystemUp_ = true;
  SDL_AudioSpec want{};
  want.freq = synth_.SampleRateHz();
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = Uint16(options_.bufferFrames);
  want.callback = &AudioOut::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No change allowed: SDL converts to whatever the device wants, so the synthesizer always
  // renders at its own rate and the buffer size we asked for.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemUp_ = false;
    return false;
  }
  grantedFrames_ = have.samples;
  const char* name = SDL_GetCurrentAudioDriver();
  driverName_ = name ? name : "";
  return true;
}

bool AudioOut::Start(int64_t machineNowNs) {
  if (device_) return true;
  const char* wanted = options_.driver.empty() ? nullptr : options_.driver.c_str();
  if (!Open(wanted)) {
    problem_ = std::string("No audio device could be opened (") + SDL_GetError() +
               "); playing on without sound.";
    if (!Open("dummy")) {
      problem_ += std::string(" Not even SDL's silent driver starts: ") + SDL_GetError();
      return false;
    }
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  machineMinusMonotonicNs_ = machineNowNs - (int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
  synth_.StartClock(machineNowNs);
  SDL_PauseAudioDevice(device_, 0);
  if (options_.sleepWhenSilent) {
    stopping_.store(false, std::memory_order_release);
    sleeper_ = std::thread([this] { Sleeper(); });
  }
  return true;
}

void AudioOut::Stop() {
  if (sleeper_.joinable()) {
    stopping_.store(true, std::memory_order_seq_cst);
    synth_.Wake();
    sleeper_.join();
  }
  if (device_) {
    SDL_CloseAudioDevice(device_);  // waits for a callback under way to return
    device_ = 0;
  }
  if (subsystemUp_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemUp_ = false;
  }
  driverName_.clear();
}

}  // namespace pc
