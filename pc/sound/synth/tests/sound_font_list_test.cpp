// NOTEWRIGHT_SOUNDFONT as a list: the first SoundFont that has a tone plays it, the others fill
// in what it lacks, and one that does not load is named while the rest play.
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pc/sound/synth/embedded_synth.h"
#include "synth_fixture.h"
#include "tiny_sound_font.h"

namespace pc {
namespace {

using namespace test;

TEST(SoundFontList, SplitsAtColonsAndLoadsFromTheEnd) {
  EXPECT_EQ(SoundFontList(""), (std::vector<std::string>{kGmSoundFont, kGsSoundFont}));
  EXPECT_EQ(SoundFontList("a.sf2"), (std::vector<std::string>{"a.sf2"}));
  EXPECT_EQ(SoundFontList("a.sf2:b.sf2:c.sf2"),
            (std::vector<std::string>{"c.sf2", "b.sf2", "a.sf2"}));
  EXPECT_EQ(SoundFontList("a.sf2::b.sf2:"), (std::vector<std::string>{"b.sf2", "a.sf2"}));
  EXPECT_EQ(SoundFontList(":"), SoundFontList(""));
}

class SoundFontListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("sound_font_list_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // A tone the GM set has too (the piano), and one it does not have at all (bank 5).
    WriteTinySoundFont(Path("tiny.sf2"), {{0, 0}, {5, 7}});
    std::ofstream(Path("notes.sf2")) << "not a SoundFont at all\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // The SoundFont file that plays (bank, program) on channel 0, and the note's level.
  struct Played {
    std::string font;
    double rms = 0;
  };
  static Played Play(OfflineRenderer& renderer, int bank, int program) {
    renderer.Add(0, {0xB0, 0x00, uint8_t(bank)});
    renderer.Add(0, {0xC0, uint8_t(program)});
    renderer.Add(0, {0x90, 60, 110});
    Played played;
    played.rms = Rms(renderer.Render(kRate / 5));
    int font = -1, b = 0, p = 0;
    fluid_synth_get_program(renderer.Synth().Fluid(), 0, &font, &b, &p);
    if (fluid_sfont_t* sfont = fluid_synth_get_sfont_by_id(renderer.Synth().Fluid(), font))
      played.font = fluid_sfont_get_name(sfont);
    renderer.Add(0, {0x80, 60, 0});
    return played;
  }

  std::filesystem::path dir_;
};

TEST_F(SoundFontListTest, TheFirstWinsAndTheSecondFillsIn) {
  const std::string tiny = Path("tiny.sf2");
  const struct {
    std::string list;
    int bank, program;
    std::string font;
  } cases[] = {
      {tiny + ":" + kGmSoundFont, 0, 0, tiny},           // both have it: the first
      {tiny + ":" + kGmSoundFont, 0, 40, kGmSoundFont},  // only the second has the violin
      {std::string(kGmSoundFont) + ":" + tiny, 0, 0, kGmSoundFont},
      {std::string(kGmSoundFont) + ":" + tiny, 5, 7, tiny},  // only the second has bank 5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list + " bank " + std::to_string(c.bank) + " program " +
                 std::to_string(c.program));
    SynthOptions options;
    options.soundFont = c.list;
    OfflineRenderer renderer(options);
    ASSERT_TRUE(renderer.Ready()) << renderer.Error();
    EXPECT_EQ(renderer.Synth().Warnings(), "");
    Played played = Play(renderer, c.bank, c.program);
    EXPECT_EQ(played.font, c.font);
    EXPECT_GT(played.rms, 0.005);
  }
}

TEST_F(SoundFontListTest, ABadFileIsNamedWithItsReasonAndTheOthersPlay) {
  SynthOptions options;
  options.soundFont = Path("missing.sf2") + ":" + Path("notes.sf2") + ":" + Path("tiny.sf2");
  OfflineRenderer renderer(options);
  ASSERT_TRUE(renderer.Ready()) << renderer.Error();
  const std::string warnings = renderer.Synth().Warnings();
  EXPECT_NE(warnings.find(Path("missing.sf2") + " does not exist"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find(Path("notes.sf2") + " is not a SoundFont"), std::string::npos)
      << warnings;
  // In the list's order, one a line.
  EXPECT_LT(warnings.find("missing.sf2"), warnings.find("notes.sf2"));
  EXPECT_NE(warnings.find('\n'), std::string::npos);
  Played played = Play(renderer, 5, 7);
  EXPECT_EQ(played.font, Path("tiny.sf2"));
  EXPECT_GT(played.rms, 0.005);
}

TEST_F(SoundFontListTest, AListOfWhichNothingLoadsIsAnError) {
  SynthOptions options;
  options.soundFont = Path("missing.sf2") + ":" + Path("notes.sf2");
  EmbeddedSynth synth(options);
  EXPECT_FALSE(synth.WaitLoaded());
  EXPECT_NE(synth.Error().find("missing.sf2"), std::string::npos) << synth.Error();
  EXPECT_NE(synth.Error().find("notes.sf2"), std::string::npos) << synth.Error();
  EXPECT_NE(NoReadableSoundFont(Path("missing.sf2") + ":" + Path("gone.sf2")), "");
  // A file that can at least be opened lets the synthesizer try.
  EXPECT_EQ(NoReadableSoundFont(Path("missing.sf2") + ":" + Path("notes.sf2")), "");
}

}  // namespace
}  // namespace pc
