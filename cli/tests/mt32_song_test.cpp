// A soundtrack saved for the MT-32 on the embedded synthesizer: the programs that reach
// FluidSynth are the nearest General MIDI sounds of its timbres (the same as those of the song
// with its instruments chosen by hand from the General MIDI list), while the bytes the player
// sends, which a port would get, keep the timbre numbers; export --gm-from-mt32 writes the mapped
// ones into the file.
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/offline_run.h"
#include "pc/sound/synth/offline_renderer.h"
#include "song/midi_mode.h"
#include "test_song.h"

namespace cli::testing {
namespace {

// Four melodic tracks and a drum track playing the snare and the MT-32's quijada (key 73).
// `timbres` are the instrument bytes, `quijada` the key that drum plays.
TestSong Song(song::InstrumentSet set, std::array<uint8_t, 4> instruments, uint8_t quijada) {
  TestSong song;
  song.AddPatterns(1);
  song.header.setSavedInstrumentSet(uint16_t(set));
  song.header.setSavedGmMode(1);
  for (int track = 0; track < 4; ++track) {
    song.Setting(song::TrackSetting::Instrument, 0, track, instruments[size_t(track)]);
    song.Note(0, track, 0, uint8_t(49 + 5 * track));
  }
  song.Setting(song::TrackSetting::Instrument, 0, 4, 0xF0);
  song.Note(0, 4, 0, 39);                    // key 38, the snare
  song.Note(0, 4, 2, uint8_t(quijada + 1));  // the value is the key plus one
  song.Effect(0, 0, 8, 0x0F);
  song.Order({0, song::kOrderStop});
  return song;
}

// Elec Piano 1, Square Wave, Guitar 1, Timpani.
TestSong Mt32Song() {
  return Song(song::InstrumentSet::MT32, {3, 47, 59, 112}, 73);
}
// The same chosen from the General MIDI list (counted from 0): Electric Piano 1, Lead 1
// (square), Acoustic Guitar (nylon), Timpani; and its vibraslap for the quijada.
TestSong ByHandSong() {
  return Song(song::InstrumentSet::GM, {4, 80, 24, 47}, 58);
}

struct Preset {
  int bank = 0, program = 0;
  auto operator<=>(const Preset&) const = default;
};

// The song rendered as `render` renders it; every channel's preset afterwards, sorted (the
// channels themselves follow the instruments' order, which the two songs do not share).
std::vector<Preset> PresetsReachingFluidSynth(const TestSong& song) {
  pc::SynthOptions options;
  options.mt32Timbres = NamesMt32Timbres(song.header, GmChoice::FromFile);
  pc::OfflineRenderer renderer(options);
  EXPECT_TRUE(renderer.Ready()) << renderer.Error();
  RunRecord record;
  std::string error;
  EXPECT_EQ(RunOffline(song.Bytes(), {}, record, error), kExitOk) << error;
  for (const pc::MidiMessage& m : record.messages) renderer.Add(m);
  renderer.Render(renderer.FramesFor(record.messages.back().timeNs + 100'000'000));
  std::vector<Preset> presets;
  for (int channel = 0; channel < 16; ++channel) {
    int font = 0;
    Preset p;
    fluid_synth_get_program(renderer.Synth().Fluid(), channel, &font, &p.bank, &p.program);
    presets.push_back(p);
  }
  std::sort(presets.begin(), presets.end());
  return presets;
}

TEST(Mt32Song, TheSameProgramsReachFluidSynthAsForTheSongChosenFromTheGmList) {
  const std::vector<Preset> mapped = PresetsReachingFluidSynth(Mt32Song());
  EXPECT_EQ(mapped, PresetsReachingFluidSynth(ByHandSong()));
  EXPECT_TRUE(std::count(mapped.begin(), mapped.end(), Preset{0, 80}));  // the square lead
  // Without the map the timbre numbers would have played as GM programs.
  TestSong unmapped = Mt32Song();
  unmapped.header.setSavedInstrumentSet(uint16_t(song::InstrumentSet::GM));
  EXPECT_NE(PresetsReachingFluidSynth(unmapped), mapped);
}

// The program numbers of the program changes among `bytes`, in order.
std::vector<int> Programs(const std::vector<pc::MidiLogEntry>& bytes) {
  std::vector<int> programs;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if ((bytes[i].value & 0xF0) == 0xC0) programs.push_back(bytes[i + 1].value);
  }
  return programs;
}

TEST(Mt32Song, ThePlayerStillSendsTheTimbreNumbers) {
  RunRecord record;
  std::string error;
  ASSERT_EQ(RunOffline(Mt32Song().Bytes(), {}, record, error), kExitOk) << error;
  std::vector<int> programs = Programs(record.bytes);
  for (int timbre : {3, 47, 59, 112}) {
    EXPECT_TRUE(std::count(programs.begin(), programs.end(), timbre)) << timbre;
  }
  EXPECT_FALSE(std::count(programs.begin(), programs.end(), 80));
}

class Mt32Export : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "mt32.trk", Mt32Song().Bytes());
    WriteFile(dir_ / "gm.trk", ByHandSong().Bytes());
  }
  MidiFileContents Export(const std::string& name, bool map) {
    std::vector<std::string> arguments = {"export", name, "out.mid"};
    if (map) arguments.push_back("--gm-from-mt32");
    ToolRun run = RunNotewright(arguments, dir_.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadMidiFile(ReadFile(dir_ / "out.mid"));
  }
  ScratchDir dir_;
};

std::vector<int> FilePrograms(const MidiFileContents& file) {
  std::vector<int> programs;
  for (const TimedBytes& m : file.messages) {
    if ((m.bytes[0] & 0xF0) == 0xC0 && (m.bytes[0] & 0x0F) != 9) programs.push_back(m.bytes[1]);
  }
  std::sort(programs.begin(), programs.end());
  return programs;
}

TEST_F(Mt32Export, GmFromMt32WritesTheMappedProgramsKeysAndBendRange) {
  MidiFileContents plain = Export("mt32.trk", false);
  MidiFileContents mapped = Export("mt32.trk", true);
  ASSERT_TRUE(plain.ok && mapped.ok) << plain.problem << mapped.problem;
  EXPECT_EQ(FilePrograms(plain), (std::vector<int>{3, 47, 59, 112}));
  EXPECT_EQ(FilePrograms(mapped), FilePrograms(Export("gm.trk", false)));
  auto has = [](const MidiFileContents& file, std::vector<uint8_t> bytes) {
    return std::any_of(file.messages.begin(), file.messages.end(),
                       [&](const TimedBytes& m) { return m.bytes == bytes; });
  };
  auto drumNote = [](const MidiFileContents& file, int key) {
    return std::any_of(file.messages.begin(), file.messages.end(), [&](const TimedBytes& m) {
      return m.bytes.size() == 3 && m.bytes[0] == 0x99 && m.bytes[1] == key && m.bytes[2] != 0;
    });
  };
  EXPECT_TRUE(drumNote(plain, 73));
  EXPECT_FALSE(drumNote(mapped, 73));
  EXPECT_TRUE(drumNote(mapped, 58));
  EXPECT_TRUE(drumNote(mapped, 38));
  // The bend range first, on every melodic channel; no GS message.
  for (int channel = 0; channel < 16; ++channel) {
    EXPECT_EQ(has(mapped, {uint8_t(0xB0 | channel), 6, 12}), channel != 9) << channel;
  }
  EXPECT_FALSE(std::any_of(mapped.messages.begin(), mapped.messages.end(),
                           [](auto& m) { return m.bytes[0] == 0xF0; }));
  EXPECT_TRUE(std::any_of(plain.messages.begin(), plain.messages.end(),
                          [](auto& m) { return m.bytes[0] == 0xF0; }));
}

TEST_F(Mt32Export, GmFromMt32RefusesASongNotSavedForTheMt32) {
  ToolRun run = RunNotewright({"export", "gm.trk", "out.mid", "--gm-from-mt32"}, dir_.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("MT-32"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.mid"));
}

}  // namespace
}  // namespace cli::testing
