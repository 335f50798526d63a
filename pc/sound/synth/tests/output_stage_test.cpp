// The output stage alone: the mixer's treble and bass shelves and the clipping after them.
#include "pc/sound/synth/output_stage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bands.h"

namespace pc {
namespace {

using namespace test;

constexpr int kRate = 48000;

std::vector<float> WhiteNoise(size_t frames) {
  std::vector<float> stereo(frames * 2);
  uint32_t state = 12345;
  for (float& s : stereo) {
    // The unsigned arithmetic wraps modulo 2^32, so the fixed seed gives the same noise on every
    // run and the tolerances below meet the same input.
    state = state * 1664525u + 1013904223u;
    // The signed reading of the state spans -1 to 1 before scaling. A boost of 14 dB is a factor
    // of about 5, which takes 0.05 to roughly 0.25.
    s = float(int32_t(state) / 2147483648.0) * 0.05f;  // +14 dB must not clip
  }
  return stereo;
}

TEST(OutputStage, TrebleAndBassShelveTheirEndsOfTheSpectrum) {
  struct Case {
    int trebleDb, bassDb;
  };
  const Case cases[] = {{14, 0}, {-14, 0}, {0, 14}, {0, -14}, {6, -6}, {-2, 2}};
  const std::vector<float> noise = WhiteNoise(1 << 16);
  // The untreated noise is the reference, so its own uneven spectrum cancels out of the
  // comparisons.
  const Bands flat = Measure(Side(noise, 0), kRate);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "treble " << c.trebleDb << " bass " << c.bassDb);
    // A new stage for each case, so that no filter history carries over from the case before.
    OutputStage stage(kRate);
    MixerLevels levels;
    levels.trebleDb = {c.trebleDb, 0};  // the right side stays flat
    levels.bassDb = {c.bassDb, 0};
    std::vector<float> out = noise;
    stage.Process(out.data(), int(out.size() / 2), levels);
    Bands left = Measure(Side(out, 0), kRate);
    EXPECT_NEAR(EnergyDb(left.low, flat.low), c.bassDb, 1.5);
    EXPECT_NEAR(EnergyDb(left.high, flat.high), c.trebleDb, 1.5);
    EXPECT_NEAR(EnergyDb(left.mid, flat.mid), 0, 3.0);
    // Exact equality: a side at 0 dB passes bit for bit even while the other side is being
    // filtered, and nothing leaks across.
    EXPECT_EQ(Side(out, 1), Side(noise, 1));
  }
}

TEST(OutputStage, FlatAndUnityLeavesSamplesUntouchedButClipsOverload) {
  OutputStage stage(kRate);
  // Two frames, left then right: each side has one sample within range and one beyond full scale,
  // in both signs.
  std::vector<float> samples = {0.5f, -0.25f, 1.5f, -3.0f};
  stage.Process(samples.data(), 2, MixerLevels{});
  EXPECT_EQ(samples, (std::vector<float>{0.5f, -0.25f, 1.0f, -1.0f}));
}

}  // namespace
}  // namespace pc
