#include "pc/sound/synth/gs_effects.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include "pc/sound/synth/embedded_synth.h"
#include "synth_fixture.h"

namespace pc {
namespace {

using test::Message;

TEST(GsMacroDecoding, AcceptsOnlyWellFormedMacrosWithTheirChecksum) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool valid;
    GsMacroKind kind;
    int type;
  };
  const Case cases[] = {
      {"reverb Hall 2",
       {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x04, 0x0B, 0xF7},
       true,
       GsMacroKind::kReverb,
       4},
      {"reverb Room 1",
       {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x00, 0x0F, 0xF7},
       true,
       GsMacroKind::kReverb,
       0},
      {"chorus Short Delay Feedback, checksum 0",
       {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x38, 0x07, 0x00, 0xF7},
       true,
       GsMacroKind::kChorus,
       7},
      {"chorus Chorus 1",
       {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x38, 0x00, 0x07, 0xF7},
       true,
       GsMacroKind::kChorus,
       0},
      {"to all devices",
       {0xF0, 0x41, 0x7F, 0x42, 0x12, 0x40, 0x01, 0x38, 0x05, 0x02, 0xF7},
       true,
       GsMacroKind::kChorus,
       5},
      {"bad checksum",
       {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x04, 0x0C, 0xF7},
       false,
       {},
       0},
      {"another device",
       {0xF0, 0x41, 0x11, 0x42, 0x12, 0x40, 0x01, 0x30, 0x04, 0x0B, 0xF7},
       false,
       {},
       0},
      {"type 8", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x08, 0x07, 0xF7}, false, {}, 0},
      {"reverb level, not a macro",
       {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x33, 0x40, 0x4C, 0xF7},
       false,
       {},
       0},
      {"request, not data set",
       {0xF0, 0x41, 0x10, 0x42, 0x11, 0x40, 0x01, 0x30, 0x04, 0x0B, 0xF7},
       false,
       {},
       0},
      {"cut short", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x04, 0x0B}, false, {}, 0},
  };
  for (const Case& c : cases) {
    GsMacro macro{GsMacroKind::kReverb, -1};
    bool decoded = DecodeGsMacro(c.bytes.data(), int(c.bytes.size()), 0x10, macro);
    EXPECT_EQ(decoded, c.valid) << c.what;
    if (decoded && c.valid) {
      EXPECT_EQ(macro.kind, c.kind) << c.what;
      EXPECT_EQ(macro.type, c.type) << c.what;
    }
  }
}

MidiMessage Macro(int64_t timeNs, uint8_t address, uint8_t type) {
  uint8_t body[4] = {0x40, 0x01, address, type};
  return Message(timeNs, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, address, type,
                          RolandChecksum(body, 4), 0xF7});
}

class GsMacrosInTheSynth : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(synth.WaitLoaded()) << synth.Error();
    synth.StartClock(0);
  }
  // Sends and renders a buffer: stamped at machine time 0, the message is due at once.
  void Play(const MidiMessage& m) {
    synth.Send(m);
    std::vector<float> buffer(2 * 1024);
    synth.Render(buffer.data(), 1024);
  }
  EmbeddedSynth synth{SynthOptions{"", test::kRate, 0}};
};

TEST_F(GsMacrosInTheSynth, EveryReverbMacroSetsItsParameters) {
  for (int type = 0; type < 8; ++type) {
    // From a different macro first, so that an ignored message cannot pass.
    Play(Macro(0, 0x30, uint8_t((type + 3) % 8)));
    Play(Macro(0, 0x30, uint8_t(type)));
    double room, damp, width, level;
    fluid_synth_get_reverb_group_roomsize(synth.Fluid(), 0, &room);
    fluid_synth_get_reverb_group_damp(synth.Fluid(), 0, &damp);
    fluid_synth_get_reverb_group_width(synth.Fluid(), 0, &width);
    fluid_synth_get_reverb_group_level(synth.Fluid(), 0, &level);
    const ReverbSetting& want = kGsReverbMacros[type];
    EXPECT_DOUBLE_EQ(room, want.roomSize) << type;
    EXPECT_DOUBLE_EQ(damp, want.damping) << type;
    EXPECT_DOUBLE_EQ(width, want.width) << type;
    EXPECT_DOUBLE_EQ(level, want.level) << type;
  }
}

TEST_F(GsMacrosInTheSynth, EveryChorusMacroSetsItsParametersEvenWithChecksumZero) {
  for (int type = 0; type < 8; ++type) {
    Play(Macro(0, 0x38, uint8_t((type + 3) % 8)));
    Play(Macro(0, 0x38, uint8_t(type)));  // type 7 has checksum 0
    int voices, waveform;
    double level, speed, depth;
    fluid_synth_get_chorus_group_nr(synth.Fluid(), 0, &voices);
    fluid_synth_get_chorus_group_level(synth.Fluid(), 0, &level);
    fluid_synth_get_chorus_group_speed(synth.Fluid(), 0, &speed);
    fluid_synth_get_chorus_group_depth(synth.Fluid(), 0, &depth);
    fluid_synth_get_chorus_group_type(synth.Fluid(), 0, &waveform);
    const ChorusSetting& want = kGsChorusMacros[type];
    EXPECT_EQ(voices, want.voices) << type;
    EXPECT_DOUBLE_EQ(level, want.level) << type;
    EXPECT_DOUBLE_EQ(speed, want.speedHz) << type;
    EXPECT_DOUBLE_EQ(depth, want.depthMs) << type;
    EXPECT_EQ(waveform, want.waveform) << type;
  }
}

TEST_F(GsMacrosInTheSynth, AMacroWithABadChecksumChangesNothing) {
  Play(Macro(0, 0x30, 5));  // Plate
  MidiMessage broken = Macro(0, 0x30, 6);
  broken.bytes[9] ^= 0x01;
  Play(broken);
  double room;
  fluid_synth_get_reverb_group_roomsize(synth.Fluid(), 0, &room);
  EXPECT_DOUBLE_EQ(room, kGsReverbMacros[5].roomSize);
}

TEST(GsMacroTable, NoTwoMacrosOfAKindSoundAlike) {
  for (int a = 0; a < 8; ++a) {
    for (int b = a + 1; b < 8; ++b) {
      const ReverbSetting &ra = kGsReverbMacros[a], &rb = kGsReverbMacros[b];
      EXPECT_FALSE(ra.roomSize == rb.roomSize && ra.damping == rb.damping && ra.width == rb.width &&
                   ra.level == rb.level)
          << a << " " << b;
      const ChorusSetting &ca = kGsChorusMacros[a], &cb = kGsChorusMacros[b];
      EXPECT_FALSE(ca.voices == cb.voices && ca.level == cb.level && ca.speedHz == cb.speedHz &&
                   ca.depthMs == cb.depthMs && ca.waveform == cb.waveform)
          << a << " " << b;
    }
  }
}

}  // namespace
}  // namespace pc
