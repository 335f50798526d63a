// The track-settings mode's pick lists and what the pattern view shows of the mode, in process:
// the boxes on the text page, where their bars start, and what a choice leaves.
#include <gtest/gtest.h>

#include <string>

#include "editor/tests/settings_rig.h"

namespace editor {
namespace {

using namespace settings_testing;

// ---- What the pattern view shows of the mode

struct CursorCase {
  std::string keys;
  int row, column;  // the settings cursor's first digit on screen, for visible track 2
};

class SettingsCursorTest : public SettingsMode, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(SettingsCursorTest, StandsOnTheDigitsOfItsField) {
  Cursor(0, 2);
  Then([this](pc::Machine& m) {
    const CursorCase& c = GetParam();
    for (int y = 40; y <= 42; ++y) {
      for (int x = 23; x < 32; ++x) {
        const bool cursor = y == c.row && (x == c.column || x == c.column + 1);
        EXPECT_EQ(AttrAt(m, x, y) == 0x4E, cursor) << x << "," << y;
      }
    }
    Push("<esc>");
  });
  Run(GetParam().keys);
}

// Track 3 starts at column 23: I and its digits, V and its digits; R, C; then P and the star.
INSTANTIATE_TEST_SUITE_P(Fields, SettingsCursorTest,
                         ::testing::Values(CursorCase{"", 40, 24}, CursorCase{"<right>", 40, 28},
                                           CursorCase{"<down>", 41, 24},
                                           CursorCase{"<down><right>", 41, 28},
                                           CursorCase{"<down><down>", 42, 26}));

TEST_F(SettingsMode, TheStarShowsAfterTheFirstBackslash) {
  Cursor(0, 1);  // track 2, columns 14..21
  Byte(TrackSetting::Velocity, 1) = 0x68;
  Then([this](pc::Machine& m) {
    EXPECT_EQ(TextAt(m, 14, 40, 7), "I00 V68");
    EXPECT_EQ(TextAt(m, 16, 42, 5), "P40 *");
    EXPECT_EQ(AttrAt(m, 20, 42), 0x04);
    Push("\\");
  });
  Then([this](pc::Machine& m) {
    EXPECT_EQ(TextAt(m, 14, 40, 7), "I00 V68");
    EXPECT_EQ(TextAt(m, 16, 42, 5), "P40  ");
    Push("<esc>");
  });
  Run("\\");
}

// Right on the velocity of the last visible track scrolls one track: the cursor is then on the
// instrument of the new last track.
TEST_F(SettingsMode, RightOffTheLastTrackShowsTheNextTracksInstrument) {
  Cursor(0, 7);
  Byte(kInstrument, 8) = 0xF4;  // track 9
  Then([this](pc::Machine& m) {
    EXPECT_EQ(editor.pattern.firstTrack, 1);
    EXPECT_EQ(TextAt(m, 68, 19, 8), "Track 09");
    EXPECT_EQ(TextAt(m, 68, 40, 3), "IF4");
    EXPECT_EQ(AttrAt(m, 69, 40), 0x4E);
    EXPECT_EQ(AttrAt(m, 70, 40), 0x4E);
    EXPECT_NE(AttrAt(m, 73, 40), 0x4E);
    Push("<esc>");
  });
  Run("<right><right>");
}

// Every change is one track-setting action through the edit door, at the shown pattern's bytes.
// ---- The instrument lists

struct PlacementCase {
  song::InstrumentSet set;
  uint8_t instrument;
  int visible;            // the track's place in the view: the box opens at x = 6v + 4
  std::string firstItem;  // the item on the box's first line, as the list shows it
  int barLine;            // 0-based line of the box the bar is on
  std::string barItem;
};

class InstrumentListTest : public SettingsMode,
                           public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(InstrumentListTest, OpensWithTheInstrumentInView) {
  const PlacementCase& c = GetParam();
  UseSet(c.set);
  Cursor(0, c.visible);
  Byte(kInstrument, c.visible) = c.instrument;
  const int x = 6 * c.visible + 4, y = 31;
  const int width = c.set == GM ? 29 : 28;
  Then([&](pc::Machine& m) {
    EXPECT_EQ(uint8_t(TextAt(m, x, y, 1)[0]), 0xDA);  // the frame's corner
    EXPECT_EQ(uint8_t(TextAt(m, x + width + 1, y + 11, 1)[0]), 0xD9);
    EXPECT_EQ(AttrAt(m, x, y), 0x1F);
    std::string first = c.firstItem;
    first.resize(width, ' ');
    EXPECT_EQ(TextAt(m, x + 1, y + 1, width), first);
    std::string bar = c.barItem;
    bar.resize(width, ' ');
    EXPECT_EQ(TextAt(m, x + 1, y + 1 + c.barLine, width), bar);
    for (int line = 0; line < 10; ++line) {
      EXPECT_EQ(AttrAt(m, x + 1 + width - 1, y + 1 + line), line == c.barLine ? 0x7F : 0x1F)
          << line;
    }
    Push("<esc>");  // cancelled: nothing changes, the mode goes on
  });
  ThenKeys("<esc>");
  Run("I");
  EXPECT_EQ(Byte(kInstrument, c.visible), c.instrument);
  EXPECT_TRUE(steps.Done());
}

INSTANTIATE_TEST_SUITE_P(
    Sets, InstrumentListTest,
    ::testing::Values(
        PlacementCase{GS, 0x50, 0, "Orchestra Hit", 5, "French Horn"},
        PlacementCase{GS, 185, 7, "Applause", 6, "Gun Shot"},
        PlacementCase{GS, 188, 3, "Applause", 9, "Explosion"},
        PlacementCase{GS, 183, 1, "Applause", 4, "Heart Beat"},
        PlacementCase{GS, 182, 1, "Starship", 5, "Punch"},
        PlacementCase{GS, 0xFF, 2, "Grand Piano (Acoustic)", 0, "Grand Piano (Acoustic)"},
        PlacementCase{GS, 5, 2, "Grand Piano (Acoustic)", 5, "Electronic Piano 1 (Detuned)"},
        PlacementCase{GS, 6, 2, "Grand Piano (Bright)", 5, "Electronic Piano 2"},
        PlacementCase{GM, 0, 7, "  1 Acoustic Grand Piano", 0, "  1 Acoustic Grand Piano"},
        PlacementCase{GM, 127, 6, "119 Synth Drum", 9, "128 Gunshot"},
        PlacementCase{GM, 66, 4, " 62 Brass Section", 5, " 67 Tenor"},
        PlacementCase{MT32, 122, 5, "Taiko Rim", 4, "Orche Hit"},
        PlacementCase{MT32, 121, 5, "Elec Perc 2", 5, "Triangle"},
        PlacementCase{MT32, 0xFF, 0, "Acou Piano 1", 0, "Acou Piano 1"}));

struct ChoiceCase {
  uint8_t before;
  std::string keys;  // in the list
  uint8_t after;
  bool backToCellMode;
};

class InstrumentChoiceTest : public SettingsMode,
                             public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(InstrumentChoiceTest, ReturnsToTheCellModeOnlyForATrackThatHadOne) {
  const ChoiceCase& c = GetParam();
  Byte(kInstrument, 0) = c.before;
  // The mode reads the Down after the list only when it goes on; Esc then ends it.
  Run("I" + c.keys + "<down><esc>");
  EXPECT_EQ(Byte(kInstrument, 0), c.after);
  EXPECT_EQ(KeysLeft(), c.backToCellMode ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Choices, InstrumentChoiceTest,
                         ::testing::Values(ChoiceCase{0xFF, "<down><down><enter>", 2, false},
                                           ChoiceCase{0xFF, "<enter>", 0, false},
                                           ChoiceCase{0x10, "<enter>", 0x10, true},
                                           ChoiceCase{0x10, "<up><enter>", 0x0F, true},
                                           ChoiceCase{0x00, "<down><enter>", 0x01, true},
                                           // Cancelled: nothing changes, the mode goes on.
                                           ChoiceCase{0x10, "<down><esc>", 0x10, false},
                                           ChoiceCase{0xFF, "<esc>", 0xFF, false}));

// Type to find in the instrument and drum-set lists: each letter takes the bar to the next name
// that starts with it, after the number in the General MIDI list.
struct FindCase {
  song::InstrumentSet set;
  std::string keys;  // the list's key, then the letters
  uint8_t chosen;    // by the Enter after them
};

class FindByLetterTest : public SettingsMode, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindByLetterTest, ALetterMovesTheBarToTheNextNameWithIt) {
  const FindCase& c = GetParam();
  UseSet(c.set);
  Byte(kInstrument, 0) = 0xFF;  // a new track: the mode goes on after the choice
  Run(c.keys + "<enter><esc>");
  EXPECT_EQ(int(Byte(kInstrument, 0)), int(c.chosen));
  EXPECT_EQ(KeysLeft(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lists, FindByLetterTest,
                         ::testing::Values(FindCase{GS, "It", 17},      // Tubular Bell
                                           FindCase{GS, "Itt", 62},     // Tremolo Strings
                                           FindCase{GS, "IE", 4},       // Electronic Piano 1
                                           FindCase{GS, "Iz", 0},       // none: the bar stays
                                           FindCase{GS, "Iex", 16},     // Xylophone
                                           FindCase{GM, "Iv", 11},      // " 12 Vibraphone"
                                           FindCase{GM, "Igg", 31},     // " 32 Guitar Harmonics"
                                           FindCase{GM, "I1", 0},       // a digit is no letter
                                           FindCase{MT32, "Is", 24},    // Syn Brass 1
                                           FindCase{MT32, "Ij", 127},   // Jungle Tune
                                           FindCase{GS, "Dp", 0xF2},    // Power set
                                           FindCase{GS, "Dss", 0xF0},   // SFX-set, then round
                                           FindCase{GS, "Dc", 0xF7}));  // CM-64 set

TEST_F(SettingsMode, EnterOnTheInstrumentFieldOpensTheList) {
  Byte(kInstrument, 0) = 0xFF;
  Run("<enter><end><enter><esc>");
  EXPECT_EQ(Byte(kInstrument, 0), 188);
}

// A drum track's I is the drum-set list; a choice there never ends the mode.
TEST_F(SettingsMode, IOnADrumTrackOpensTheDrumSets) {
  Cursor(0, 2);
  Byte(kInstrument, 2) = 0xF2;
  const int x = 8 * 2 + 3, y = 32;
  Then([&](pc::Machine& m) {
    EXPECT_EQ(TextAt(m, x + 1, y + 1, 14), "Standard set  ");
    EXPECT_EQ(TextAt(m, x + 1, y + 3, 14), "Power set     ");
    EXPECT_EQ(AttrAt(m, x + 1, y + 3), 0x7F);
    EXPECT_EQ(TextAt(m, x + 1, y + 9, 14), "SFX-set       ");
    EXPECT_EQ(uint8_t(TextAt(m, x, y + 10, 1)[0]), 0xC0);  // nine rows, then the frame
    Push("<down><down><down><enter>");
  });
  ThenKeys("<esc>");
  Run("I");
  EXPECT_EQ(Byte(kInstrument, 2), 0xF5);  // "Brush set"
  EXPECT_TRUE(steps.Done());
}

TEST_F(SettingsMode, DMakesAnyTrackADrumTrack) {
  Byte(kInstrument, 0) = 0x30;
  Then([&](pc::Machine& m) {
    EXPECT_EQ(AttrAt(m, 4, 33), 0x7F);  // the bar on set 0 for a melodic track
    Push("<end><enter>");
  });
  ThenKeys("<esc>");
  Run("D");
  EXPECT_EQ(Byte(kInstrument, 0), 0xF8);
}

// Bytes no list shows: I opens nothing, the next key goes to the mode.
TEST_F(SettingsMode, IDoesNothingForAnInstrumentNoListShows) {
  for (uint8_t instrument : {uint8_t(0xF9), uint8_t(0xFE), uint8_t(189), uint8_t(0xEF)}) {
    Byte(kInstrument, 0) = instrument;
    Then([&](pc::Machine& m) {
      EXPECT_NE(uint8_t(TextAt(m, 4, 31, 1)[0]), 0xDA) << int(instrument);
      Push("<esc>");
    });
    Run("I");
    EXPECT_EQ(Byte(kInstrument, 0), instrument);
    EXPECT_TRUE(steps.Done());
  }
  UseSet(GM);
  Byte(kInstrument, 0) = 128;
  Run("I<esc>");  // would leave a second Esc behind had a list taken the first
  EXPECT_EQ(KeysLeft(), 0);
}

// ---- The value lists

struct ValueListCase {
  char key;
  TrackSetting kind;
  uint8_t before;
  int x, rows;  // for visible track 3
  uint8_t attribute;
  int bar;
  uint8_t after;  // after Down and Enter
};

class ValueListTest : public SettingsMode, public ::testing::WithParamInterface<ValueListCase> {};

TEST_P(ValueListTest, OpensOnTheValuesRangeAndWritesItsStart) {
  const ValueListCase& c = GetParam();
  Cursor(0, 3);
  Byte(c.kind, 3) = c.before;
  const int y = 35;
  Then([&](pc::Machine& m) {
    EXPECT_EQ(uint8_t(TextAt(m, c.x, y, 1)[0]), 0xDA);
    EXPECT_EQ(AttrAt(m, c.x, y), c.attribute);
    EXPECT_EQ(TextAt(m, c.x + 1, y + 1, 11), "Value 00-0F");
    EXPECT_EQ(TextAt(m, c.x + 1, y + 8, 11), "Value 70-7F");
    EXPECT_EQ(uint8_t(TextAt(m, c.x, y + 9, 1)[0]), 0xC0);  // eight rows in every box
    for (int line = 0; line < 8; ++line) {
      EXPECT_EQ(AttrAt(m, c.x + 1, y + 1 + line), line == c.bar ? 0x7F : c.attribute) << line;
    }
    Push("<down><enter>");
  });
  ThenKeys("<esc>");
  Run(std::string(1, c.key));
  EXPECT_EQ(Byte(c.kind, 3), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ValueListTest,
    ::testing::Values(ValueListCase{'V', TrackSetting::Velocity, 0xE8, 29, 10, 0x4F, 6, 0xF0},
                      ValueListCase{'V', TrackSetting::Velocity, 0x0F, 29, 10, 0x4F, 0, 0x10},
                      ValueListCase{'R', TrackSetting::Reverb, 0x20, 30, 12, 0x2F, 2, 0x30},
                      // A byte with bit 7 still puts the bar on the list.
                      ValueListCase{'R', TrackSetting::Reverb, 0xF5, 30, 12, 0x2F, 7, 0x70},
                      ValueListCase{'C', TrackSetting::Chorus, 0x7F, 30, 12, 0x2F, 7, 0x70},
                      ValueListCase{'P', TrackSetting::Pan, 0x40, 30, 12, 0x5F, 4, 0x50}));

TEST_F(SettingsMode, EnterOpensTheListOfTheCurrentField) {
  // Enter on the chorus field, on the reverb field (cancelled), then on the pan field.
  Run("<down><right><enter><down><enter>"
      "<left><enter><down><esc>"
      "<down><enter><up><enter><esc>");
  EXPECT_EQ(Byte(TrackSetting::Chorus, 0), 0x10);
  EXPECT_EQ(Byte(TrackSetting::Reverb, 0), 0x00);
  EXPECT_EQ(Byte(TrackSetting::Pan, 0), 0x30);
  EXPECT_EQ(KeysLeft(), 0);
}

}  // namespace
}  // namespace editor
