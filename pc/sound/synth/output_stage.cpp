/*
 * Shapes interleaved stereo in place: a sample passes its side's bass shelf, then the treble
 * shelf, then the gain and the clip. Process compares the caller's levels with those last applied
 * and redesigns only the filters whose setting moved. SetSampleRate invalidates that memory, so
 * the next Process call designs all four filters again.
 */
#include "pc/sound/synth/output_stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pc {

void ShelfFilter::Design(Kind kind, double sampleRateHz, double cornerHz, double gainDb) {
  // An exact comparison works because MixerLevels holds whole decibels.
  flat_ = gainDb == 0;
  if (flat_) {
    b0_ = 1;
    b1_ = b2_ = a1_ = a2_ = 0;
    return;
  }
  // The filter state is kept: a tone change while music plays should not click.
  double a = std::pow(10.0, gainDb / 40.0);
  double w0 = 2 * std::numbers::pi * cornerHz / sampleRateHz;
  double cosW = std::cos(w0);
  double alpha = std::sin(w0) / 2 * std::sqrt(2.0);  // shelf slope 1
  double sqrtA2alpha = 2 * std::sqrt(a) * alpha;
  double b0, b1, b2, a0, a1, a2;
  // The low shelf's gain at 0 Hz is a squared: +14 dB gives a = 2.24 and a factor of 5.01, falling
  // to 1 at the top of the spectrum.
  if (kind == Kind::Low) {
    b0 = a * ((a + 1) - (a - 1) * cosW + sqrtA2alpha);
    b1 = 2 * a * ((a - 1) - (a + 1) * cosW);
    b2 = a * ((a + 1) - (a - 1) * cosW - sqrtA2alpha);
    a0 = (a + 1) + (a - 1) * cosW + sqrtA2alpha;
    a1 = -2 * ((a - 1) + (a + 1) * cosW);
    a2 = (a + 1) + (a - 1) * cosW - sqrtA2alpha;
  } else {
    b0 = a * ((a + 1) + (a - 1) * cosW + sqrtA2alpha);
    b1 = -2 * a * ((a - 1) + (a + 1) * cosW);
    b2 = a * ((a + 1) + (a - 1) * cosW - sqrtA2alpha);
    a0 = (a + 1) - (a - 1) * cosW + sqrtA2alpha;
    a1 = 2 * ((a - 1) - (a + 1) * cosW);
    a2 = (a + 1) - (a - 1) * cosW - sqrtA2alpha;
  }
  // Dividing by a0 makes the leading feedback coefficient 1, as ShelfFilter::Process assumes.
  b0_ = b0 / a0;
  b1_ = b1 / a0;
  b2_ = b2 / a0;
  a1_ = a1 / a0;
  a2_ = a2 / a0;
}

void OutputStage::SetSampleRate(int sampleRateHz) {
  sampleRateHz_ = sampleRateHz;
  configured_ = false;
}

void OutputStage::Configure(const MixerLevels& levels) {
  for (int side = 0; side < 2; ++side) {
    if (!configured_ || levels.bassDb[side] != current_.bassDb[side])
      bass_[side].Design(ShelfFilter::Kind::Low, sampleRateHz_, kBassCornerHz, levels.bassDb[side]);
    if (!configured_ || levels.trebleDb[side] != current_.trebleDb[side])
      treble_[side].Design(ShelfFilter::Kind::High, sampleRateHz_, kTrebleCornerHz,
                           levels.trebleDb[side]);
  }
  current_ = levels;
  configured_ = true;
}

void OutputStage::Process(float* stereo, int frames, const MixerLevels& levels) {
  // After a rate change the levels may still compare equal, so the flag has to force the redesign.
  if (!configured_ || !(levels == current_)) Configure(levels);
  for (int side = 0; side < 2; ++side) {
    float gain = current_.gain[side];
    ShelfFilter& bass = bass_[side];
    ShelfFilter& treble = treble_[side];
    bool filtered = !bass.Flat() || !treble.Flat();
    for (int i = side; i < frames * 2; i += 2) {
      float x = stereo[i];
      // When just one filter is flat, both still run; the flat one passes samples unchanged once
      // two samples have drained its old state.
      if (filtered) x = treble.Process(bass.Process(x));
      stereo[i] = std::clamp(x * gain, -1.0f, 1.0f);
    }
  }
}

}  // namespace pc
