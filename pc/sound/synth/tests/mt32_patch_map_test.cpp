// The MT-32 patch map: its tables, the messages it rewrites, and the embedded synthesizer
// that plays a song's MT-32 timbres and rhythm keys through it.
#include "pc/sound/synth/mt32_patch_map.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <set>

#include "synth_fixture.h"

namespace pc {
namespace {

using namespace test;

TEST(Mt32PatchMap, EveryTimbreHasANameAndAGeneralMidiProgram) {
  std::set<std::string_view> names;
  for (size_t timbre = 0; timbre < kMt32Timbres.size(); ++timbre) {
    SCOPED_TRACE(timbre);
    const Mt32Timbre& t = kMt32Timbres[timbre];
    EXPECT_FALSE(t.name.empty());
    // A program change carries seven data bits, so 127 is the highest program a timbre can name.
    EXPECT_LE(t.gmProgram, 127);
    names.insert(t.name);
  }
  // Each line names its own timbre: a line left out or doubled shifts every name after it.
  EXPECT_EQ(names.size(), kMt32Timbres.size());
  // Distinct names would still pass with the lines in another order, so the first line, the last
  // of the lower half and the very last are pinned to their places.
  EXPECT_EQ(kMt32Timbres[0].name, "Acou Piano 1");
  EXPECT_EQ(kMt32Timbres[63].name, "Sitar");
  EXPECT_EQ(kMt32Timbres[127].name, "Jungle Tune");
}

TEST(Mt32PatchMap, TimbresLandOnTheirGeneralMidiNamesakes) {
  // The timbre counts from 0 as well. Of these pairs only 0 and 48 keep their number, so a map
  // that passed programs through unchanged would fail: timbre 3 must give 4, and timbre 7 must
  // give 3.
  const struct {
    uint8_t timbre;
    uint8_t gm;  // counted from 0
    const char* what;
  } cases[] = {
      {0, 0, "Acou Piano 1: Acoustic Grand Piano"},
      {3, 4, "Elec Piano 1: Electric Piano 1, not GM's 4, the honky-tonk"},
      {7, 3, "Honkytonk: Honky-tonk Piano"},
      {47, 80, "Square Wave: Lead 1 (square)"},
      {48, 48, "Str Sect 1: String Ensemble 1"},
      {63, 104, "Sitar: Sitar"},
      {88, 56, "Trumpet 1: Trumpet"},
      {112, 47, "Timpani: Timpani"},
      {122, 55, "Orche Hit: Orchestra Hit"},
      {124, 123, "Bird Tweet: Bird Tweet"},
  };
  const Mt32PatchMap map;
  for (const auto& c : cases) EXPECT_EQ(map.Program(c.timbre), c.gm) << c.what;
}

TEST(Mt32PatchMap, RhythmKeysMapToGeneralMidiDrumsAndTheRestIsSilent) {
  const Mt32PatchMap map;
  std::set<int> listed;
  // Below key 0, so any first key passes the strict comparison; after that a repeated or misplaced
  // key fails.
  int previous = -1;
  for (const Mt32RhythmKey& key : kMt32RhythmKeys) {
    SCOPED_TRACE(int(key.key));
    EXPECT_GT(key.key, previous);  // in key order, each once
    previous = key.key;
    EXPECT_FALSE(key.name.empty());
    // The General MIDI percussion keys run from 35 to 81.
    EXPECT_GE(key.gmKey, 35);
    EXPECT_LE(key.gmKey, 81);
    EXPECT_EQ(map.RhythmKey(key.key), key.gmKey);
    listed.insert(key.key);
  }
  // Walks the whole seven-bit key range, so a key in a gap of the table or beyond its ends must
  // answer kNoSound, not a neighbour's drum or itself.
  for (int key = 0; key < 128; ++key) {
    if (!listed.count(key)) EXPECT_EQ(map.RhythmKey(uint8_t(key)), Mt32PatchMap::kNoSound) << key;
  }
  EXPECT_EQ(map.RhythmKey(38), 38);  // the snare
  EXPECT_EQ(map.RhythmKey(73), 58);  // the quijada: GM's vibraslap
  EXPECT_EQ(map.RhythmKey(44), 46);  // the second open hi-hat, not GM's pedal
}

TEST(Mt32PatchMap, RewritesProgramsAndRhythmNotesAndDropsGsMessages) {
  struct Case {
    const char* what;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;  // empty: dropped
  };
  // The low four bits of a status byte are the channel counted from 0: 0x99, 0x89 and 0xA9 address
  // channel 10, the rhythm channel, and 0xCF channel 16. In the rhythm note on, key 73 becomes 58
  // while the velocity 100 stays.
  const Case cases[] = {
      {"program on a melodic channel", {0xC0, 3}, {0xC0, 4}},
      {"program on channel 16", {0xCF, 47}, {0xCF, 80}},
      {"the rhythm channel keeps its kit", {0xC9, 0}, {0xC9, 0}},
      {"rhythm note on", {0x99, 73, 100}, {0x99, 58, 100}},
      {"rhythm note off", {0x89, 44, 0}, {0x89, 46, 0}},
      {"rhythm key pressure", {0xA9, 73, 20}, {0xA9, 58, 20}},
      {"rhythm note on a silent key", {0x99, 52, 100}, {}},
      {"its note off too", {0x89, 52, 0}, {}},
      {"a melodic note keeps its key", {0x90, 52, 100}, {0x90, 52, 100}},
      {"bank select passes", {0xB0, 0, 0}, {0xB0, 0, 0}},
      {"controllers pass", {0xB9, 91, 40}, {0xB9, 91, 40}},
      {"pitch bend passes", {0xE0, 0, 0x60}, {0xE0, 0, 0x60}},
      {"the GS reverb macro is dropped",
       {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x04, 0x0B, 0xF7},
       {}},
      {"other system exclusive passes",
       {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
       {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
  };
  const Mt32PatchMap map;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MidiMessage m;
    m.length = uint8_t(c.in.size());
    std::copy(c.in.begin(), c.in.end(), m.bytes.begin());
    // Map rewrites the message in place, so each case builds a fresh one. It returns false for a
    // dropped message, whose bytes are then not compared.
    const bool kept = map.Map(m);
    EXPECT_EQ(kept, !c.out.empty());
    // Only the first m.length bytes belong to the message; comparing whole vectors checks the
    // length too.
    if (kept) EXPECT_EQ(std::vector<uint8_t>(m.bytes.begin(), m.bytes.begin() + m.length), c.out);
  }
}

// The channel's program as FluidSynth holds it. Only while nothing else renders.
int ProgramOf(EmbeddedSynth& synth, int channel) {
  // No program is -1, so a lookup that sets nothing cannot pass for program 0.
  int font = 0, bank = 0, program = -1;
  fluid_synth_get_program(synth.Fluid(), channel, &font, &bank, &program);
  return program;
}

// The keys FluidSynth's voices sound on.
std::set<int> SoundingKeys(EmbeddedSynth& synth) {
  // The slots start out null, so those FluidSynth does not fill are skipped below. The -1 asks for
  // the voices of every note, not of one voice ID.
  std::vector<fluid_voice_t*> voices(256);
  fluid_synth_get_voicelist(synth.Fluid(), voices.data(), int(voices.size()), -1);
  std::set<int> keys;
  for (fluid_voice_t* voice : voices) {
    // One note may start several voices on the same key; the set keeps the key once.
    if (voice && fluid_voice_is_playing(voice)) keys.insert(fluid_voice_get_key(voice));
  }
  return keys;
}

TEST(Mt32PatchMap, TheSynthesizerPlaysMappedProgramsKeysAndTheMt32BendRange) {
  // The plain run is the control: the same messages must arrive unmapped there, which shows that
  // the option makes the difference.
  for (bool mt32 : {false, true}) {
    SCOPED_TRACE(mt32 ? "MT-32 timbres" : "General MIDI programs");
    SynthOptions options;
    options.mt32Timbres = mt32;
    OfflineRenderer renderer(options);
    ASSERT_TRUE(renderer.Ready()) << renderer.Error();
    renderer.Add(0, {0xB0, 0x00, 0x00});
    renderer.Add(0, {0xC0, 3});
    renderer.Add(0, {0x99, 73, 100});
    renderer.Add(0, {0x99, 52, 100});
    // The messages take effect while rendering, so this must come before the queries; it is kept
    // short so that the drum voices are still playing when they are listed.
    renderer.Render(kRate / 10);
    EmbeddedSynth& synth = renderer.Synth();
    EXPECT_EQ(ProgramOf(synth, 0), mt32 ? 4 : 3);
    // Mapped, 73 sounds as 58 and the silent 52 starts no voice; unmapped, both sound on their own
    // keys.
    const std::set<int> keys = mt32 ? std::set<int>{58} : std::set<int>{52, 73};
    EXPECT_EQ(SoundingKeys(synth), keys);
    int semitones = 0;
    fluid_synth_get_pitch_wheel_sens(synth.Fluid(), 0, &semitones);
    // No message above sets the bend range, so the synthesizer must do so itself for MT-32
    // timbres; 2 semitones is the usual default.
    EXPECT_EQ(semitones, mt32 ? kMt32BendRangeSemitones : 2);
    double level = 0;
    fluid_synth_get_reverb_group_level(synth.Fluid(), 0, &level);
    if (mt32) {
      EXPECT_DOUBLE_EQ(level, kMt32Reverb.level);
    }
  }
}

}  // namespace
}  // namespace pc
