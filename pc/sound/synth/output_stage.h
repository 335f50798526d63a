// What the Sound Blaster mixer does to the synthesizer's output: level (MIDI x master x
// output gain) and the treble and bass shelving filters, per side. Runs on the audio thread:
// filter coefficients are recomputed only when a register changed, never allocated.
#pragma once

#include <array>

#include "pc/sound/synth/sb16_mixer.h"

namespace pc {

// A second-order shelving filter (the cookbook form, slope 1).
class ShelfFilter {
 public:
  enum class Kind { Low, High };
  void Design(Kind kind, double sampleRateHz, double cornerHz, double gainDb);
  float Process(float x) {
    double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return float(y);
  }
  bool Flat() const { return flat_; }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double z1_ = 0, z2_ = 0;
  bool flat_ = true;
};

class OutputStage {
 public:
  static constexpr double kBassCornerHz = 200.0;
  static constexpr double kTrebleCornerHz = 3000.0;

  explicit OutputStage(int sampleRateHz = 48000) : sampleRateHz_(sampleRateHz) {}
  void SetSampleRate(int sampleRateHz);
  // Interleaved stereo in place. Samples end clipped to -1..1, as a real output stage clips.
  void Process(float* stereo, int frames, const MixerLevels& levels);

 private:
  void Configure(const MixerLevels& levels);

  int sampleRateHz_;
  bool configured_ = false;
  MixerLevels current_;
  std::array<ShelfFilter, 2> bass_;
  std::array<ShelfFilter, 2> treble_;
};

}  // namespace pc
