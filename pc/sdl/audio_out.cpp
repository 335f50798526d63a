#include "pc/sdl/audio_out.h"

#include <SDL.h>
#include <time.h>

#include "pc/sound/library_log.h"
#include "pc/sound/synth/embedded_synth.h"

namespace pc {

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
  if (out.options_.followDeviceClock) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    out.synth_.FollowClock(int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec +
                           out.machineMinusMonotonicNs_);
  }
  out.synth_.Render(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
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
  return true;
}

void AudioOut::Stop() {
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
