#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "bands.h"
#include "synth_fixture.h"

namespace pc {
namespace {

using namespace test;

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
  const Bands flat = Measure(reset, kRate);
  ASSERT_GT(Rms(reset), 0.002);
  ASSERT_LT(*std::max_element(reset.begin(), reset.end()), 0.15f);

  EXPECT_NEAR(Db(Rms(render({{0x34, 0xF8}, {0x35, 0xF8}})) / Rms(reset)), 14, 0.1);
  EXPECT_NEAR(Db(Rms(render({{0x30, 0x80}, {0x31, 0x80}})) / Rms(reset)), -16, 0.1);
  EXPECT_NEAR(Db(Rms(render({{0x41, 0x40}, {0x42, 0x40}})) / Rms(reset)), 6, 0.1);
  EXPECT_NEAR(Db(Rms(render({{0x26, 0x00}})) / Rms(reset)), -46, 0.1);  // SB Pro MIDI volume

  Bands treble = Measure(render({{0x44, 0xF0}, {0x45, 0xF0}}), kRate);
  EXPECT_GT(EnergyDb(treble.high, flat.high), 10);
  EXPECT_NEAR(EnergyDb(treble.low, flat.low), 0, 1.5);
  Bands bass = Measure(render({{0x46, 0x00}, {0x47, 0x00}}), kRate);
  EXPECT_LT(EnergyDb(bass.low, flat.low), -10);
  EXPECT_NEAR(EnergyDb(bass.high, flat.high), 0, 1.5);
}

}  // namespace
}  // namespace pc
