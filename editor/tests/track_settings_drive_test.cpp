// The track-settings mode as a user meets it: Ctrl+Enter from the cell mode, the keys of the
// mode, and what the screen shows at each step.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "editor/tests/drive_run.h"
#include "editor/tests/screen_reference.h"

namespace editor::testing {
namespace {

// Past the splash, one pattern inserted and entered, Ctrl+Enter into the settings mode; then the
// script `steps`, each of them ended by a look at the screen.
std::vector<Screen> Session(const std::vector<std::string>& steps,
                            const std::vector<std::string>& arguments = {"/MIDI330"}) {
  std::string script = "key Space\nkey Ins\nkey Ctrl+Enter\nkey Ctrl+Enter\n";
  for (const std::string& step : steps) script += step + "screen\nattrs\n";
  EditorDrive drive;
  DriveResult run = drive.Run(script, arguments);
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<Screen> screens = Screens(run);
  EXPECT_EQ(screens.size(), steps.size()) << run.dumps;
  return screens;
}

std::string Cursor(int cells) {
  std::string attributes;
  for (int i = 0; i < cells; ++i) attributes += "4E";
  return attributes;
}

struct ListCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string digits;     // typed into the instrument of track 1
  std::string firstItem;  // the box's first line
  int barLine;
  std::string barItem;
  int width;
};

class InstrumentListDrive : public ::testing::TestWithParam<ListCase> {};

// The list of the start-up's instrument set opens on the track's instrument; a choice for a track
// that had one goes back to the cell mode, whose cursor is on the track's note again.
TEST_P(InstrumentListDrive, OpensOnTheInstrumentAndAChoiceEndsTheMode) {
  const ListCase& c = GetParam();
  std::vector<Screen> screens =
      Session({"type " + c.digits + "\nkey I\n", "key Down\nkey Enter\n"}, c.arguments);
  ASSERT_EQ(screens.size(), 2u);
  const Screen& list = screens[0];
  std::string first = c.firstItem, bar = c.barItem;
  first.resize(c.width, ' ');
  bar.resize(c.width, ' ');
  EXPECT_EQ(list.Text(31, 4, 1), "┌");
  EXPECT_EQ(list.Text(32, 5, c.width), first);
  EXPECT_EQ(list.Text(32 + c.barLine, 5, c.width), bar);
  std::string barAttributes;
  for (int i = 0; i < c.width; ++i) barAttributes += "7F";
  EXPECT_EQ(list.Attributes(32 + c.barLine, 5, c.width), barAttributes);
  EXPECT_EQ(list.Text(42, 4, 1), "└");

  const Screen& after = screens[1];
  EXPECT_EQ(after.Attributes(29, 10, 3), Cursor(3));  // the cell cursor on the note of track 1
  EXPECT_NE(after.Attributes(40, 6, 2), Cursor(2));   // no settings cursor
  EXPECT_EQ(after.Text(31, 4, 1), " ");               // the box is gone
}

INSTANTIATE_TEST_SUITE_P(
    Sets, InstrumentListDrive,
    ::testing::Values(
        ListCase{"GS", {"/MIDI330"}, "50", "Orchestra Hit", 5, "French Horn", 28},
        ListCase{"GsNearTheEnd", {"/MIDI330"}, "b9", "Applause", 6, "Gun Shot", 28},
        ListCase{"GM", {"/MIDI330", "/GM"}, "7f", "119 Synth Drum", 9, "128 Gunshot", 29},
        ListCase{"MT32", {"/MIDI330", "/MT32"}, "20", "Syn Brass 4", 5, "Fantasy", 28}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

struct StepCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string keys;  // from the instrument of track 1
  struct Shown {
    int x, y;
    std::string text;
  };
  std::vector<Shown> shown;
};

void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.name;
}

class StepDrive : public ::testing::TestWithParam<StepCase> {};

// + and - wrap the values 0..7F around and keep the star; the instrument stops at its ends.
TEST_P(StepDrive, WrapsOrStopsAtTheEnds) {
  const StepCase& c = GetParam();
  std::vector<Screen> screens = Session({c.keys}, c.arguments);
  ASSERT_EQ(screens.size(), 1u);
  for (const StepCase::Shown& s : c.shown) {
    EXPECT_EQ(screens[0].Text(s.y, s.x, int(s.text.size())), s.text) << s.x << "," << s.y;
  }
}

// Track 1's settings: "I.. V.." from column 5 of row 40, "R.. C.." of row 41, "P.." from column
// 7 of row 42 with the star in column 11.
INSTANTIATE_TEST_SUITE_P(
    Fields, StepDrive,
    ::testing::Values(
        StepCase{"VelocityUpFrom7F",
                 {"/MIDI330"},
                 "key Right\ntype 7f\nkey +\n",
                 {{5, 40, "I00 V00"}, {11, 42, " "}}},
        StepCase{"StarredVelocityDownFrom00KeepsTheStar",
                 {"/MIDI330"},
                 "key Right\ntype 00\nkey \\\nkey -\n",
                 {{5, 40, "I00 V7F"}, {11, 42, "*"}}},
        StepCase{
            "ReverbUpFrom7F", {"/MIDI330"}, "key Down\ntype 7f\nkey +\n", {{5, 41, "R00 C00"}}},
        StepCase{
            "ChorusDownFrom00", {"/MIDI330"}, "key Down\nkey Right\nkey -\n", {{5, 41, "R00 C7F"}}},
        StepCase{"PanDownFrom00",
                 {"/MIDI330"},
                 "key Down\nkey Down\ntype 00\nkey -\n",
                 {{7, 42, "P7F"}}},
        StepCase{
            "PanUpFrom7F", {"/MIDI330"}, "key Down\nkey Down\ntype 7f\nkey +\n", {{7, 42, "P00"}}},
        StepCase{
            "GsInstrumentUpStopsAt188", {"/MIDI330"}, "type bb\nkey +\nkey +\n", {{5, 40, "IBC"}}},
        StepCase{"GmInstrumentUpStopsAt127",
                 {"/MIDI330", "/GM"},
                 "type 7e\nkey +\nkey +\n",
                 {{5, 40, "I7F"}}},
        StepCase{"Mt32InstrumentUpStopsAt127",
                 {"/MIDI330", "/MT32"},
                 "type 7e\nkey +\nkey +\n",
                 {{5, 40, "I7F"}}},
        StepCase{
            "InstrumentDownStopsAt0", {"/MIDI330"}, "type 01\nkey -\nkey -\n", {{5, 40, "I00"}}},
        StepCase{"DrumSetUpStopsAtF8", {"/MIDI330"}, "type f7\nkey +\nkey +\n", {{5, 40, "IF8"}}},
        StepCase{"DrumSetDownStopsAtF0", {"/MIDI330"}, "type f1\nkey -\nkey -\n", {{5, 40, "IF0"}}},
        StepCase{"UpOnNoInstrumentGivesInstrument0",
                 {"/MIDI330"},
                 "type ff\nkey +\n",
                 {{5, 40, "I00"}}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// A track without an instrument picks one and stays in the mode for its other settings.
TEST(TrackSettingsDrive, ANewTrackStaysForItsOtherSettings) {
  std::vector<Screen> screens =
      Session({"type ff\nkey -\n", "key I\nkey Down\nkey Enter\n", "key Right\ntype 7f9\n"});
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(screens[0].Text(40, 5, 3), "IFF");  // - leaves a track without an instrument so
  EXPECT_EQ(screens[1].Text(40, 5, 3), "I01");
  EXPECT_EQ(screens[1].Attributes(40, 6, 2), Cursor(2));
  EXPECT_EQ(screens[2].Text(40, 5, 7), "I01 V79");
  EXPECT_EQ(screens[2].Attributes(40, 10, 2), Cursor(2));
}

TEST(TrackSettingsDrive, DrumSetsAndTheStar) {
  std::vector<Screen> screens = Session({"key D\n", "key End\nkey Enter\nkey \\\n", "key I\n"});
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(screens[0].Text(33, 4, 14), "Standard set  ");
  EXPECT_EQ(screens[0].Attributes(33, 4, 1), "7F");
  EXPECT_EQ(screens[1].Text(40, 5, 3), "IF8");
  EXPECT_EQ(screens[1].Text(42, 11, 1), "*");
  // I on a drum track is the drum-set list, with the bar on its set.
  EXPECT_EQ(screens[2].Text(41, 4, 14), "SFX-set       ");
  EXPECT_EQ(screens[2].Attributes(41, 4, 1), "7F");
}

// Right walks row 40 across the tracks and scrolls at the last one; Esc leaves the cell cursor
// on the note of the track the settings cursor was on.
TEST(TrackSettingsDrive, TheFieldWalkScrollsAndEscLeavesTheCursorOnTheTrack) {
  std::string right15;
  for (int i = 0; i < 15; ++i) right15 += "key Right\n";
  std::vector<Screen> screens = Session({right15, "key Right\nkey Right\n", "key Esc\n"});
  ASSERT_EQ(screens.size(), 3u);
  // Fifteen steps reach the velocity of the last visible track.
  EXPECT_EQ(screens[0].Text(19, 68, 8), "Track 08");
  EXPECT_EQ(screens[0].Attributes(40, 73, 2), Cursor(2));
  EXPECT_EQ(screens[1].Text(19, 68, 8), "Track 09");
  EXPECT_EQ(screens[1].Text(19, 5, 8), "Track 02");
  EXPECT_EQ(screens[1].Attributes(40, 73, 2), Cursor(2));
  EXPECT_EQ(screens[2].Attributes(29, 73, 3), Cursor(3));
}

// The note the cell mode previewed stops when the settings mode opens, and nothing else is sent
// while the settings change.
TEST(TrackSettingsDrive, EnteringReleasesThePreviewNote) {
  EditorDrive drive;
  DriveResult run = drive.Run(
      "key Space\nkey Ins\nkey Ctrl+Enter\nmidi\nkey Tab\nkey a\nmidi\nkey Ctrl+Enter\nmidi\n"
      "type 12\nkey +\nkey \\\nkey V\nkey Enter\nmidi\n");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::vector<std::string> lines = run.Lines();
  ASSERT_EQ(lines.size(), 5u) << run.dumps;  // the start-up's bytes, three dumps, the end
  EXPECT_NE(lines[1].find("90 24 68"), std::string::npos) << lines[1];  // C-3 at velocity 0x68
  EXPECT_EQ(lines[2], "0: 80 24 7F");
  EXPECT_EQ(lines[3], "midi: none");
}

}  // namespace
}  // namespace editor::testing
