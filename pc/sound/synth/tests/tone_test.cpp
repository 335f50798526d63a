#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "pc/sound/synth/output_stage.h"
#include "synth_fixture.h"

namespace pc {
namespace {

using namespace test;

std::vector<float> WhiteNoise(size_t frames) {
  std::vector<float> stereo(frames * 2);
  uint32_t state = 12345;
  for (float& s : stereo) {
    state = state * 1664525u + 1013904223u;
    s = float(int32_t(state) / 2147483648.0) * 0.05f;  // +14 dB must not clip
  }
  return stereo;
}

struct Bands {
  double low, mid, high;
};

Bands Measure(const std::vector<float>& mono) {
  return {BandEnergy(mono, kRate, 20, 60), BandEnergy(mono, kRate, 900, 1100),
          BandEnergy(mono, kRate, 12000, 20000)};
}

double EnergyDb(double after, double before) {
  return 10 * std::log10(after / before);
}

TEST(OutputStage, TrebleAndBassShelveTheirEndsOfTheSpectrum) {
  struct Case {
    int trebleDb, bassDb;
  };
  const Case cases[] = {{14, 0}, {-14, 0}, {0, 14}, {0, -14}, {6, -6}, {-2, 2}};
  const std::vector<float> noise = WhiteNoise(1 << 16);
  const Bands flat = Measure(Side(noise, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "treble " << c.trebleDb << " bass " << c.bassDb);
    OutputStage stage(kRate);
    MixerLevels levels;
    levels.trebleDb = {c.trebleDb, 0};  // the right side stays flat
    levels.bassDb = {c.bassDb, 0};
    std::vector<float> out = noise;
    stage.Process(out.data(), int(out.size() / 2), levels);
    Bands left = Measure(Side(out, 0));
    EXPECT_NEAR(EnergyDb(left.low, flat.low), c.bassDb, 1.5);
    EXPECT_NEAR(EnergyDb(left.high, flat.high), c.trebleDb, 1.5);
    EXPECT_NEAR(EnergyDb(left.mid, flat.mid), 0, 3.0);
    EXPECT_EQ(Side(out, 1), Side(noise, 1));
  }
}

TEST(OutputStage, FlatAndUnityLeavesSamplesUntouchedButClipsOverload) {
  OutputStage stage(kRate);
  std::vector<float> samples = {0.5f, -0.25f, 1.5f, -3.0f};
  stage.Process(samples.data(), 2, MixerLevels{});
  EXPECT_EQ(samples, (std::vector<float>{0.5f, -0.25f, 1.0f, -1.0f}));
}

// The chip in front of the synthesizer: what the mixer panel's registers do to its sound.
TEST(MixerOnTheSynth, RegistersChangeLevelAndSpectrumOfTheSynthesizer) {
  // A crash cymbal over a low piano note: energy at both ends of the spectrum. Quiet, so that
  // +14 dB does not clip.
  std::vector<MidiMessage> messages = {Message(0, {0xB9, 7, 70}),   Message(0, {0xB0, 7, 70}),
                                       Message(0, {0xB9, 91, 0}),   Message(0, {0xB0, 91, 0}),
                                       Message(0, {0x99, 49, 100}), Message(0, {0x90, 28, 100})};
  auto render = [&](std::vector<std::pair<uint8_t, uint8_t>> writes) {
    OfflineRenderer renderer;
    for (auto [index, value] : writes) renderer.Mixer().Write(index, value);
    for (const MidiMessage& m : messages) renderer.Add(m);
    return Side(renderer.Render(1 << 16));
  };
  const std::vector<float> reset = render({});
  const Bands flat = Measure(reset);
  ASSERT_GT(Rms(reset), 0.002);
  ASSERT_LT(*std::max_element(reset.begin(), reset.end()), 0.15f);

  EXPECT_NEAR(Db(Rms(render({{0x34, 0xF8}, {0x35, 0xF8}})) / Rms(reset)), 14, 0.1);
  EXPECT_NEAR(Db(Rms(render({{0x30, 0x80}, {0x31, 0x80}})) / Rms(reset)), -16, 0.1);
  EXPECT_NEAR(Db(Rms(render({{0x41, 0x40}, {0x42, 0x40}})) / Rms(reset)), 6, 0.1);
  EXPECT_NEAR(Db(Rms(render({{0x26, 0x00}})) / Rms(reset)), -46, 0.1);  // SB Pro MIDI volume

  Bands treble = Measure(render({{0x44, 0xF0}, {0x45, 0xF0}}));
  EXPECT_GT(EnergyDb(treble.high, flat.high), 10);
  EXPECT_NEAR(EnergyDb(treble.low, flat.low), 0, 1.5);
  Bands bass = Measure(render({{0x46, 0x00}, {0x47, 0x00}}));
  EXPECT_LT(EnergyDb(bass.low, flat.low), -10);
  EXPECT_NEAR(EnergyDb(bass.high, flat.high), 0, 1.5);
}

}  // namespace
}  // namespace pc
