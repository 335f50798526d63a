// The pattern editor as a user drives it through the script driver: from the structure editor
// into a pattern, the keys of the cell mode, and what the screen and the MIDI port show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/tests/drive_run.h"
#include "editor/tests/pattern_drive.h"
#include "editor/tests/screen_reference.h"

namespace editor::testing {
namespace {

using pattern_drive::kIntoPattern;
using pattern_drive::Lines;
using pattern_drive::Repeat;
using DrivenRun = pattern_drive::PatternRun;

DrivenRun Drive(const std::string& keys) {
  return pattern_drive::DriveKeys(keys);
}

// A note key writes the note, sounds it on channel 1 with the new song's settings (instrument
// 0, velocity 0x68, pan 0x40, no reverb or chorus) and steps down; Esc lets it go.
TEST(PatternEditorDrive, NoteKeyWritesPreviewsAndEscReleases) {
  DrivenRun run = Drive(Lines({"midi", "key a", "midi", "key Esc", "midi"}));
  std::vector<std::string> midi = run.Midi();
  ASSERT_EQ(midi.size(), 3u);
  EXPECT_EQ(midi[1], "0: B0 00 00 C0 00 B0 5B 00 B0 5D 00 B0 0A 40 B0 01 00 E0 00 40 90 24 68");
  EXPECT_EQ(midi[2], "0: 80 24 7F");

  run = Drive(Lines({"key a", "screen", "attrs"}));
  // Row 0 one line above the cursor row, which is row 1 now.
  EXPECT_EQ(run.Text(28, 0, 14), " 00  0000 C-3 ");
  EXPECT_EQ(run.Attributes(28, 10, 3), "020202");
  EXPECT_EQ(run.Attributes(29, 10, 3), "4E4E4E");
}

TEST(PatternEditorDrive, BlockMarkedAtRowTenAndAtRowSixtyThree) {
  DrivenRun run = Drive(Repeat("key Down", 10) + Repeat("key Shift+Down", 3) + "screen\nattrs\n");
  // Cursor on row 13 (screen row 29): rows 10 to 12 on screen rows 26 to 28.
  EXPECT_EQ(run.Text(29, 1, 2), "0D");
  for (int y = 25; y <= 29; ++y) {
    std::string expected = y >= 26 && y <= 28 ? "6E6E6E" : (y == 29 ? "4E4E4E" : "020202");
    EXPECT_EQ(run.Attributes(y, 10, 3), expected) << y;
  }

  run = Drive("key End\nkey Shift+Down\nkey Shift+Down\nkey Tab\nscreen\nattrs\n");
  EXPECT_EQ(run.Text(29, 1, 2), "3F");             // the cursor stayed on row 63
  EXPECT_EQ(run.Attributes(29, 10, 3), "6E6E6E");  // row 63 alone, the cursor gone to track 2
  EXPECT_EQ(run.Attributes(28, 10, 3), "020202");
}

// Rows 0 to 3 marked in track 1, copied to row 62 of track 2: rows 0 and 1 fit.
TEST(PatternEditorDrive, CopyAtRowSixtyTwoIsCutShort) {
  DrivenRun run =
      Drive(Lines({"type aswd", "key Home", "key Shift+Down", "key Shift+Down", "key Shift+Down",
                   "key Shift+Down", "key Tab", "key End", "key Up", "key C", "screen", "attrs"}));
  EXPECT_EQ(run.Text(21 + 8 - 2, 0, 23), " 3D  0000 --- 0000 --- ");
  EXPECT_EQ(run.Text(21 + 8 - 1, 0, 23), " 3E  0000 --- 0000 C-3 ");
  EXPECT_EQ(run.Text(29, 0, 23), " 3F  0000 --- 0000 D-3 ");
  EXPECT_EQ(run.Attributes(28, 19, 3), "6E6E6E");  // the block moved onto the copy
  EXPECT_EQ(run.Attributes(29, 19, 3), "4E4E4E");  // the cursor on row 63 covers it
  for (int y = 30; y <= 38; ++y) EXPECT_EQ(run.Text(y, 0, 23), std::string(23, ' ')) << y;
}

// Only the lower-case letters answer the confirmation.
TEST(PatternEditorDrive, ClearTrackConfirmationTakesOnlyLowerCase) {
  DrivenRun run = Drive(Lines({"type asd", "key Shift+F1", "key Y", "key N", "screen", "attrs"}));
  EXPECT_EQ(run.Text(28, 22, 37), " Are You sure to clear whole track ? ");
  EXPECT_EQ(run.Text(29, 22, 37), "        <Y> - Yes     <N> - No       ");
  EXPECT_EQ(run.Attributes(28, 22, 1), "1F");

  run = Drive(Lines({"type asd", "key Shift+F1", "key Y", "key y", "key Up", "key Up", "key Up",
                     "screen", "attrs"}));
  EXPECT_EQ(run.Text(29, 0, 14), " 00  0000 --- ");
  EXPECT_EQ(run.Text(30, 0, 14), " 01  0000 --- ");
  EXPECT_EQ(run.Text(40, 5, 3), "IFF");  // a cleared track has no instrument
  EXPECT_EQ(run.Text(42, 7, 3), "P40");
}

// While the cursor follows the music, Home and Up are refused and the view shows the row the
// player played last, with the playing highlight under the cursor.
TEST(PatternEditorDrive, TraceFollowsThePlayerAndRefusesRowKeys) {
  DrivenRun run = Drive(
      Lines({"key T", "key F1", "tick 31", "key Home", "key Up", "key PgUp", "screen", "attrs"}));
  EXPECT_EQ(run.Text(29, 1, 2), "05");
  EXPECT_EQ(run.Attributes(29, 0, 3), "101818");
  EXPECT_EQ(run.Attributes(29, 10, 3), "4E4E4E");
}

// Track 1 made drum set 1 in the settings mode: its note sounds on channel 10 with the room
// set's program 8; the melodic note on track 2 releases it after its own controllers, before
// its note-on on channel 1.
TEST(PatternEditorDrive, DrumThenMelodicPreview) {
  DrivenRun run = Drive(
      Lines({"key Ctrl+Enter", "type f1", "key Esc", "midi", "key a", "key Tab", "key d", "midi"}));
  std::vector<std::string> midi = run.Midi();
  ASSERT_FALSE(midi.empty());
  EXPECT_EQ(midi.back(),
            "0: B9 00 00 C9 08 B9 5B 00 B9 5D 00 B9 0A 40 B9 01 00 E9 00 40 99 24 68"
            " B0 00 00 C0 00 B0 5B 00 B0 5D 00 B0 0A 40 B0 01 00 E0 00 40 89 24 7F 90 28 68");
}

// With octave 7 the keys reach B-7 and no further: k (C of octave 8) writes nothing and leaves
// the cursor; the octave key on a note moves it.
TEST(PatternEditorDrive, OctaveSevenStopsAtBSeven) {
  DrivenRun run =
      Drive(Lines({"key 7", "key j", "key k", "key Up", "key 2", "key Up", "screen", "attrs"}));
  EXPECT_EQ(run.Text(29, 0, 14), " 00  0000 B-2 ");
  EXPECT_EQ(run.Text(30, 0, 14), " 01  0000 --- ");
}

struct ScreenCase {
  const char* name;
  std::string keys;
  struct Expect {
    int x, y;
    std::string text;   // "" for none
    std::string attrs;  // "" for none
  };
  std::vector<Expect> expect;
};

class PatternEditorScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(PatternEditorScreens, ShowWhatTheKeysDid) {
  const ScreenCase& c = GetParam();
  DrivenRun run = Drive(c.keys + "screen\nattrs\n");
  for (const ScreenCase::Expect& e : c.expect) {
    int width = int(std::max(e.text.size(), e.attrs.size() / 2));
    if (!e.text.empty()) {
      EXPECT_EQ(run.Text(e.y, e.x, width), e.text) << e.x << "," << e.y;
    }
    if (!e.attrs.empty()) {
      EXPECT_EQ(run.Attributes(e.y, e.x, width), e.attrs) << e.x << "," << e.y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PatternEditorScreens,
    ::testing::Values(
        // From the note of track 1, seven Tabs reach track 8; the eighth scrolls one track.
        ScreenCase{"TabScrollsOnTheLastVisibleTrack",
                   Repeat("key Tab", 8),
                   {{5, 19, "Track 02", ""}, {68, 19, "Track 09", ""}, {73, 29, "", "4E4E4E"}}},
        ScreenCase{"RightOnTheLastPositionOfTrack32DoesNothing",
                   "key Shift+End\nkey Right\n",
                   {{5, 19, "Track 25", ""}, {68, 19, "Track 32", ""}, {75, 29, "", "4E"}}},
        ScreenCase{"RightAtTheEndOfTrack8ScrollsToTheSpeedOfTrack9",
                   Repeat("key Right", 35) + "key Right\n",
                   {{5, 19, "Track 02", ""}, {68, 19, "Track 09", ""}, {68, 29, "", "4E08"}}},
        ScreenCase{"SoloMutesTheOthers",
                   "key S\n",
                   {{5, 20, "        ", "0000000000000000"},
                    {14, 20, " *MUTE* ", "8484848484848484"},
                    {68, 20, " *MUTE* ", ""}}},
        ScreenCase{"SoloTwiceGivesTheMutesBack",
                   "key !\nkey Tab\nkey S\nkey S\n",
                   {{5, 20, " *MUTE* ", ""}, {14, 20, "        ", ""}, {23, 20, "        ", ""}}},
        // "Cmd 0" from the list keeps the parameter when the speed digit is set: it shows grey.
        ScreenCase{"CommandZeroShowsItsParameterGrey",
                   Repeat("key Left", 4) +
                       Lines({"key 2", "key Right", "key 3", "key 7", "key f", "key Left",
                              "key Left", "key Enter", "key Home", "key Enter"}),
                   {{5, 29, "207F", ""}, {5, 29, "", "08"}, {7, 29, "", "0808"}}}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace editor::testing
