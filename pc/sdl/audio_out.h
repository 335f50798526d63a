// Audio leaving the machine: an SDL2 audio device whose callback pulls frames from the
// embedded synthesizer. With no usable device (no sound hardware, as on build machines) it
// says so once through Problem() and goes on with SDL's dummy driver, so that time still
// flows and every message is still applied.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "pc/sound/audio_output.h"

namespace pc {

// Sees every buffer the callback hands to the device, on the audio thread: for measurements.
// Must not lock, allocate or log.
class AudioTap {
 public:
  virtual void Rendered(const float* stereo, int frames, int64_t monotonicNs) = 0;

 protected:
  ~AudioTap() = default;
};

class AudioOut : public AudioOutput {
 public:
  AudioOut(EmbeddedSynth& synth, AudioOutOptions options = {});
  ~AudioOut() override;
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // Opens the device at the synthesizer's rate (stereo float), anchors the synthesizer's
  // sample clock at machine time `machineNowNs` and starts the callback. False only when not
  // even the dummy driver opens.
  bool Start(int64_t machineNowNs) override;
  // Stops the callback and closes the device; the synthesizer is not touched afterwards.
  void Stop() override;
  bool Running() const { return device_ != 0; }

  // Why the real device could not be used, or "" when it could.
  std::string Problem() const override { return problem_; }
  // The SDL driver in use ("pulseaudio", "alsa", "dummy", "disk", ...), "" when stopped.
  std::string DriverName() const { return driverName_; }
  // Frames per callback that the device granted.
  int BufferFrames() const { return grantedFrames_; }
  // Paused because the synthesizer is silent (diagnostics, tests).
  bool Sleeping() const { return sleeping_.load(std::memory_order_acquire); }
  // Set before Start; null for none.
  void SetTap(AudioTap* tap) { tap_ = tap; }

 private:
  static void Callback(void* self, uint8_t* stream, int bytes);
  bool Open(const char* driver);
  // The sleeper's thread: holds the device still while the synthesizer is quiet. It alone
  // stops and resumes the device, which waits for a callback under way: neither the timer
  // thread nor the main flow ever does; a message only wakes this thread.
  void Sleeper();

  EmbeddedSynth& synth_;
  AudioOutOptions options_;
  int64_t machineMinusMonotonicNs_ = 0;  // machine time = monotonic clock + this
  uint32_t device_ = 0;
  bool subsystemUp_ = false;
  int grantedFrames_ = 0;
  std::string problem_;
  std::string driverName_;
  AudioTap* tap_ = nullptr;
  std::thread sleeper_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> sleeping_{false};
  // Set by the sleeper before the device resumes: the callback then moves the synthesizer's
  // sample clock to now, since it stood still while the device slept.
  std::atomic<bool> resumed_{false};
};

// The SDL device for the sound devices' owner to hand them (an AudioOutputMaker).
std::unique_ptr<AudioOutput> MakeSdlAudioOutput(EmbeddedSynth& synth,
                                                const AudioOutOptions& options);

}  // namespace pc
