// Audio leaving the machine: the device that pulls the embedded synthesizer's frames. The sound
// devices ask their owner for one (the host session gives SDL's), so that they know no audio
// library and the audio device knows nothing of the MIDI destinations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pc {

class EmbeddedSynth;

struct AudioOutOptions {
  // Frames per device buffer (a power of two). Timing does not depend on it: messages land on
  // the synthesizer's block grid however large the device's buffer is.
  int bufferFrames = 1024;
  // An SDL audio driver to use ("" lets SDL choose, as SDL_AUDIODRIVER does).
  std::string driver;
  // Keep the synthesizer's sample clock in step with machine time (EmbeddedSynth::FollowClock)
  // against the device's own clock. The program's sound system asks for it; tests that compare
  // samples across buffer sizes on SDL's dummy or disk driver, whose clocks run a few percent
  // off, leave it off.
  bool followDeviceClock = false;
  // Hold the device still while the synthesizer is silent (no voice, no message, its reverb's tail
  // gone), so that an idle program does not render silence hundreds of times a second; the
  // next message wakes it.
  bool sleepWhenSilent = true;
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Anchors the synthesizer's sample clock at machine time `machineNowNs` and starts pulling
  // frames. False only when no device at all opens.
  virtual bool Start(int64_t machineNowNs) = 0;
  // Stops pulling; the synthesizer is not touched afterwards.
  virtual void Stop() = 0;
  // Why the preferred device could not be used, or "" when it could.
  virtual std::string Problem() const = 0;
};

// Makes the audio output for `synth`; null when this program has none.
using AudioOutputMaker =
    std::function<std::unique_ptr<AudioOutput>(EmbeddedSynth& synth, const AudioOutOptions&)>;

}  // namespace pc
