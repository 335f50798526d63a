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
       GsMacroKind::Reverb,
       4},
      {"reverb Room 1",
       {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x00, 0x0F, 0xF7},
       true,
       GsMacroKind::Reverb,
       0},
      {"chorus Short Delay Feedback, checksum 0",
       {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x38, 0x07, 0x00, 0xF7},
       true,
       GsMacroKind::Chorus,
       7},
      {"chorus Chorus 1",
       {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x38, 0x00, 0x07, 0xF7},
       true,
       GsMacroKind::Chorus,
       0},
      {"to all devices",
       {0xF0, 0x41, 0x7F, 0x42, 0x12, 0x40, 0x01, 0x38, 0x05, 0x02, 0xF7},
       true,
       GsMacroKind::Chorus,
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
    GsMacro macro{GsMacroKind::Reverb, -1};
    bool decoded = DecodeGsMacro(c.bytes.data(), int(c.bytes.size()), 0x10, macro);
    EXPECT_EQ(decoded, c.valid) << c.what;
    if (decoded && c.valid) {
      EXPECT_EQ(macro.kind, c.kind) << c.what;
      EXPECT_EQ(macro.type, c.type) << c.what;
    }
  }
}

// The macro messages as the editor sends them: F0 41 10 42 12 40 01, the address (30 reverb,
// 38 chorus), the type, the Roland checksum, F7. The checksums are the ones worked out by hand
// from the rule (128 minus the sum of 40 01 address type, modulo 128): 0F minus the type for a
// reverb, 07 minus the type for a chorus.
MidiMessage ReverbMacro(uint8_t type) {
  return Message(
      0, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, type, uint8_t(0x0F - type), 0xF7});
}
MidiMessage ChorusMacro(uint8_t type) {
  return Message(
      0, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x38, type, uint8_t(0x07 - type), 0xF7});
}

// What each macro is to set in FluidSynth's own units (room size, damping, level 0..1, width
// 0..100; chorus voices, level 0..10, speed in Hz, depth in ms, waveform 0 sine / 1 triangle):
// rooms small and damped, halls large and open, the plate bright, the delays long with a
// narrow (Delay) or very wide (Panning Delay) image; the chorus types from gentle to deep, the
// flanger a short fast-swept delay, the short delays barely modulated.
struct ReverbExpectation {
  const char* name;
  double room, damp, width, level;
};
constexpr ReverbExpectation kReverbExpected[8] = {
    {"Room 1", 0.30, 0.60, 0.50, 0.55}, {"Room 2", 0.42, 0.45, 0.70, 0.60},
    {"Room 3", 0.55, 0.35, 0.90, 0.62}, {"Hall 1", 0.75, 0.35, 1.00, 0.66},
    {"Hall 2", 0.86, 0.25, 1.00, 0.70}, {"Plate", 0.66, 0.05, 1.00, 0.72},
    {"Delay", 0.92, 0.70, 0.20, 0.50},  {"Panning Delay", 0.92, 0.50, 20.00, 0.55},
};
struct ChorusExpectation {
  const char* name;
  int voices;
  double level, speedHz, depthMs;
  int waveform;
};
constexpr ChorusExpectation kChorusExpected[8] = {
    {"Chorus 1", 3, 1.2, 0.40, 4.0, 0},         {"Chorus 2", 3, 1.4, 0.50, 6.0, 0},
    {"Chorus 3", 3, 1.6, 0.40, 9.0, 0},         {"Chorus 4", 4, 1.6, 0.60, 12.0, 1},
    {"Feedback Chorus", 5, 2.0, 0.40, 10.0, 1}, {"Flanger", 2, 2.2, 0.20, 2.0, 1},
    {"Short Delay", 1, 1.5, 0.15, 20.0, 0},     {"Short Delay Feedback", 2, 2.5, 0.15, 28.0, 0},
};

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
  double RoomSize() {
    double room = -1;
    fluid_synth_get_reverb_group_roomsize(synth.Fluid(), 0, &room);
    return room;
  }
  EmbeddedSynth synth{SynthOptions{"", test::kRate, 0}};
};

TEST_F(GsMacrosInTheSynth, EveryReverbMacroSetsItsParameters) {
  for (int type = 0; type < 8; ++type) {
    const ReverbExpectation& want = kReverbExpected[type];
    // From a different macro first, so that an ignored message cannot pass.
    Play(ReverbMacro(uint8_t((type + 3) % 8)));
    Play(ReverbMacro(uint8_t(type)));
    double room, damp, width, level;
    fluid_synth_get_reverb_group_roomsize(synth.Fluid(), 0, &room);
    fluid_synth_get_reverb_group_damp(synth.Fluid(), 0, &damp);
    fluid_synth_get_reverb_group_width(synth.Fluid(), 0, &width);
    fluid_synth_get_reverb_group_level(synth.Fluid(), 0, &level);
    EXPECT_DOUBLE_EQ(room, want.room) << want.name;
    EXPECT_DOUBLE_EQ(damp, want.damp) << want.name;
    EXPECT_DOUBLE_EQ(width, want.width) << want.name;
    EXPECT_DOUBLE_EQ(level, want.level) << want.name;
  }
}

TEST_F(GsMacrosInTheSynth, EveryChorusMacroSetsItsParametersEvenWithChecksumZero) {
  for (int type = 0; type < 8; ++type) {
    const ChorusExpectation& want = kChorusExpected[type];
    Play(ChorusMacro(uint8_t((type + 3) % 8)));
    Play(ChorusMacro(uint8_t(type)));  // type 7 has checksum 0
    int voices, waveform;
    double level, speed, depth;
    fluid_synth_get_chorus_group_nr(synth.Fluid(), 0, &voices);
    fluid_synth_get_chorus_group_level(synth.Fluid(), 0, &level);
    fluid_synth_get_chorus_group_speed(synth.Fluid(), 0, &speed);
    fluid_synth_get_chorus_group_depth(synth.Fluid(), 0, &depth);
    fluid_synth_get_chorus_group_type(synth.Fluid(), 0, &waveform);
    EXPECT_EQ(voices, want.voices) << want.name;
    EXPECT_DOUBLE_EQ(level, want.level) << want.name;
    EXPECT_DOUBLE_EQ(speed, want.speedHz) << want.name;
    EXPECT_DOUBLE_EQ(depth, want.depthMs) << want.name;
    EXPECT_EQ(waveform, want.waveform) << want.name;
  }
}

TEST_F(GsMacrosInTheSynth, AMacroWithABadChecksumChangesNothing) {
  Play(ReverbMacro(5));  // Plate
  MidiMessage broken = ReverbMacro(6);
  broken.bytes[9] ^= 0x01;
  Play(broken);
  EXPECT_DOUBLE_EQ(RoomSize(), kReverbExpected[5].room);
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
