// The pattern view of a loaded soundtrack as the program shows it: the keys lead the view to each
// of its cases, and the cells are held against the view's layout and colour tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "editor/tests/drive_run.h"
#include "editor/tests/track_bytes.h"

namespace editor::testing {
namespace {

// One cell of a pattern block: track t, row r, plane k (0 effect, 1 parameter, 2 note).
void Put(std::vector<uint8_t>& block, int t, int r, int k, uint8_t value) {
  block[size_t(192 * t + 64 * k + r)] = value;
}

// Pattern 0: a command with its parameter and C-4 on row 0 of track 1, a parameter left behind a
// command digit 0 on track 2, B-7 on row 0 of track 32 and a cut with speed 2 on row 63 of track
// 1. Its tracks have no instrument (track 1), the drum sets F0 to F6 (tracks 2 to 8) and F7, F8
// (tracks 31, 32); track 2 asks for a channel of its own. Pattern 1: C-3 on rows 0 to 7 of
// track 1. The structure: pattern 0, pattern 1, stop.
std::string ViewSoundtrack() {
  TrackBytes file = FreshSoundtrack(1994, 3, 7);
  std::vector<uint8_t> first(6144, 0), second(6144, 0);
  Put(first, 0, 0, 0, 0x13);
  Put(first, 0, 0, 1, 0x7F);
  Put(first, 0, 0, 2, 49);
  Put(first, 1, 0, 1, 0x45);
  Put(first, 31, 0, 2, 96);
  Put(first, 0, 63, 0, 0x20);
  Put(first, 0, 63, 2, 97);
  for (int r = 0; r < 8; ++r) Put(second, 0, r, 2, 37);
  file.AddPattern(PatternCode(first));
  file.AddPattern(PatternCode(second));
  file.Put8(0x0553 + 0, 0xFF);
  for (int t = 1; t <= 7; ++t) file.Put8(0x0553 + t, 0xF0 + t - 1);
  file.Put8(0x0553 + 30, 0xF7);
  file.Put8(0x0553 + 31, 0xF8);
  file.Put8(0x0D53 + 1, 0x80 | 0x68);
  file.Put8(0x453, 0);
  file.Put8(0x454, 1);
  file.Put8(0x455, 0xFF);
  return file.Bytes();
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

std::string Hex2(int value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[(value >> 4) & 15], kHex[value & 15]};
}

// A pattern line of row q whose eight tracks are all empty, and its attributes.
std::string EmptyLine(int q) {
  return " " + Hex2(q) + "  " + Repeat("0000 --- ", 8) + " " + Hex2(q);
}
const std::string kEmptyTrackColours = "080808080002020200";
std::string EmptyLineColours() {
  return "0008080000" + Repeat(kEmptyTrackColours, 8) + "000808";
}

struct Cells {
  int x, y;
  std::string text;     // the glyphs from (x, y)
  std::string colours;  // their attributes as hex pairs, the same number of cells
};

// A whole blank line of the pattern area.
Cells BlankLine(int y) {
  return {0, y, std::string(80, ' '), std::string(160, '0')};
}

struct ViewCase {
  const char* name;
  std::string keys;  // after the splash
  std::vector<Cells> cells;
};
void PrintTo(const ViewCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<Cells> Join(std::vector<std::vector<Cells>> parts) {
  std::vector<Cells> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Ctrl+Enter opens pattern 0 with the cell cursor on the speed digit of track 1, row 0.
std::vector<Cells> CursorRowZero() {
  std::vector<Cells> cells;
  for (int y = 21; y <= 28; ++y) cells.push_back(BlankLine(y));
  cells.push_back({0, 29, " 00  137F C-4 0045 --- " + Repeat("0000 --- ", 6) + " 00",
                   // The cursor on the speed digit; command 0 leaves its parameter grey.
                   std::string("0008080000") + "4E0C07070002020200" + "080808080002020200" +
                       Repeat(kEmptyTrackColours, 6) + "000808"});
  for (int q = 1; q <= 9; ++q) cells.push_back({0, 29 + q, EmptyLine(q), EmptyLineColours()});
  return cells;
}

std::vector<Cells> CursorRowSixtyThree() {
  std::vector<Cells> cells;
  for (int q = 55; q <= 62; ++q)
    cells.push_back({0, 21 + q - 55, EmptyLine(q), EmptyLineColours()});
  cells.push_back({0, 29, " 3F  2000 cut " + Repeat("0000 --- ", 7) + " 3F",
                   std::string("0008080000") + "4E0808080002020200" +
                       Repeat(kEmptyTrackColours, 7) + "000808"});
  for (int y = 30; y <= 38; ++y) cells.push_back(BlankLine(y));
  return cells;
}

// The headers and the ruler of tracks 1 to 8, as every case but the scrolled one shows them.
std::vector<Cells> FirstEightTracks() {
  std::vector<Cells> cells;
  for (int k = 0; k < 8; ++k)
    cells.push_back({5 + 9 * k, 19, "Track 0" + std::to_string(k + 1), Repeat("02", 8)});
  // Tracks 1 to 8 marked with background 4; tracks 1-9 dark grey, 10-19 grey, 20-29 yellow,
  // 30-32 white.
  cells.push_back({37, 48, "1234 5678 9012 3456 7890 1234 5678 9012",
                   Repeat("48", 4) + "08" + Repeat("48", 4) + "0808" + Repeat("07", 12) +
                       Repeat("0E", 13) + Repeat("0F", 3)});
  return cells;
}

std::vector<Cells> ScrolledRight() {
  std::vector<Cells> cells;
  for (int k = 0; k < 8; ++k)
    cells.push_back({5 + 9 * k, 19, "Track " + std::to_string(25 + k), Repeat("02", 8)});
  cells.push_back({37, 48, "1234 5678 9012 3456 7890 1234 5678 9012",
                   Repeat("08", 11) + Repeat("07", 12) + Repeat("0E", 7) + Repeat("4E", 4) + "0E" +
                       "4E" + Repeat("4F", 3)});
  // Track 32's B-7 in the last column; the drum sets of tracks 31 and 32.
  cells.push_back({68, 29, "0000 B-7 ", kEmptyTrackColours});
  cells.push_back({59, 40, "IF7", "080808"});
  cells.push_back({68, 40, "IF8", "080808"});
  return cells;
}

// The settings rows under pattern 0: instrument and velocity, reverb and chorus, pan and star.
std::vector<Cells> SettingsOfPatternZero() {
  std::vector<Cells> cells;
  const char* instruments[] = {"FF", "F0", "F1", "F2", "F3", "F4", "F5", "F6"};
  for (int k = 0; k < 8; ++k) {
    int c = 5 + 9 * k;
    cells.push_back({c, 40, std::string("I") + instruments[k], "080808"});
    cells.push_back({c + 4, 40, "V68", "080808"});
    cells.push_back({c, 41, "R00", "080808"});
    cells.push_back({c + 4, 41, "C00", "080808"});
    cells.push_back({c + 2, 42, "P40", "080808"});
    cells.push_back({c + 6, 42, k == 1 ? "*" : " ", "04"});
  }
  return cells;
}

std::vector<Cells> NoteColours(int firstRow, const std::vector<std::string>& colours) {
  std::vector<Cells> cells;
  for (size_t i = 0; i < colours.size(); ++i)
    cells.push_back({10, firstRow + int(i), "", colours[i]});
  return cells;
}

// Into pattern 0, to the note of track 1, and rows 0 to 2 marked; back in the structure editor.
const std::string kMarkThreeRows =
    "key Ctrl+Enter\nkey Tab\nkey Shift+Down\nkey Shift+Down\nkey Shift+Down\nkey Esc\n";

class PatternViewCases : public ::testing::TestWithParam<ViewCase> {};

TEST_P(PatternViewCases, ShowWhatTheLayoutAsks) {
  const ViewCase& c = GetParam();
  EditorDrive drive;
  drive.WriteFile("VIEW.TRK", ViewSoundtrack());
  DriveResult run = drive.Run("key Space\n" + c.keys + "screen\nattrs\n", {"/MIDI330"},
                              {{"NOTEWRIGHT_SONG", "VIEW"}});
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<Screen> screens = Screens(run);
  ASSERT_EQ(screens.size(), 1u) << run.dumps;
  const Screen& screen = screens[0];
  for (const Cells& cells : c.cells) {
    int count = int(cells.colours.size() / 2);
    if (!cells.text.empty()) {
      EXPECT_EQ(screen.Text(cells.y, cells.x, count), cells.text) << cells.x << "," << cells.y;
    }
    EXPECT_EQ(screen.Attributes(cells.y, cells.x, count), cells.colours)
        << cells.x << "," << cells.y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternViewCases,
    ::testing::Values(
        ViewCase{"CursorRowZeroShowsRowsZeroToNine", "key Ctrl+Enter\n",
                 Join({CursorRowZero(), FirstEightTracks()})},
        ViewCase{"CursorRowSixtyThreeShowsRowsFiftyFiveOn", "key Ctrl+Enter\nkey End\n",
                 CursorRowSixtyThree()},
        ViewCase{"FirstTrackTwentyFour", "key Ctrl+Enter\nkey Shift+F8\n", ScrolledRight()},
        ViewCase{"InstrumentsNoneAndDrumSets", "", SettingsOfPatternZero()},
        ViewCase{
            "MutedTrackBlinksRed",
            "key #\n",
            {{23, 20, " *MUTE* ", Repeat("84", 8)}, {5, 20, std::string(8, ' '), Repeat("00", 8)}}},
        ViewCase{"UnmutedTrackLosesItsMarker",
                 "key #\nkey #\n",
                 {{23, 20, std::string(8, ' '), Repeat("00", 8)}}},
        ViewCase{"MutedInThePatternEditorToo",
                 "key Ctrl+Enter\nkey M\n",
                 {{5, 20, " *MUTE* ", Repeat("84", 8)}}},
        // The structure view shows pattern 0 with its cursor row 0 on screen row 29.
        ViewCase{"BlockInTheShownPatternIsHighlighted", kMarkThreeRows,
                 NoteColours(28, {"000000", "6E6E6E", "6E6E6E", "6E6E6E", "020202"})},
        ViewCase{"BlockInAnotherPatternIsNot", kMarkThreeRows + "key Down\n",
                 Join({NoteColours(28, {"000000", "020202", "020202", "020202", "020202"}),
                       {{10, 29, "C-3", "020202"}}})}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// A pick list over the pattern area has bright-white text: while the pattern plays and every
// timer interrupt redraws the view, the list stays as it was drawn and the view around it moves.
TEST(PatternViewDrive, APickListSurvivesTheRedrawsWhilePlaying) {
  EditorDrive drive;
  drive.WriteFile("VIEW.TRK", ViewSoundtrack());
  // Into pattern 1, play it, open the speed list of track 1.
  DriveResult run = drive.Run(
      "key Space\nkey Down\nkey Ctrl+Enter\nkey F1\ntick 3\nkey Enter\nscreen\nattrs\n"
      "tick 20\nscreen\nattrs\n",
      {"/MIDI330"}, {{"NOTEWRIGHT_SONG", "VIEW"}});
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<Screen> screens = Screens(run);
  ASSERT_EQ(screens.size(), 2u) << run.dumps;
  int protectedCells = 0;
  for (int y = 21; y <= 42; ++y) {
    for (int x = 0; x < 80; ++x) {
      std::string before = screens[0].Attributes(y, x, 1);
      if (before[1] != 'F') continue;
      ++protectedCells;
      EXPECT_EQ(screens[1].Text(y, x, 1), screens[0].Text(y, x, 1)) << x << "," << y;
      EXPECT_EQ(screens[1].Attributes(y, x, 1), before) << x << "," << y;
    }
  }
  EXPECT_GT(protectedCells, 50) << "no list open over the pattern area";
  // The playing row, blue under the blank of column 0, moved down while the list was open.
  std::vector<int> playing[2];
  for (int d = 0; d < 2; ++d) {
    for (int y = 21; y <= 38; ++y) {
      if (screens[d].Attributes(y, 0, 1) == "10") playing[d].push_back(y);
    }
  }
  ASSERT_EQ(playing[0], std::vector<int>{29}) << "row 0 plays first";
  ASSERT_EQ(playing[1].size(), 1u);
  EXPECT_GT(playing[1][0], 29);
}

}  // namespace
}  // namespace editor::testing
