// The block and track operations as a user drives them through the script driver: transposing,
// the block following inserted and deleted rows, and the track and pattern clipboards, each
// checked on the screen cells they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "editor/tests/pattern_drive.h"

namespace editor::testing {
namespace {

using namespace pattern_drive;

class Transpose : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(Transpose, ChangesOnlyTheNotesThatStayInRange) {
  const ScreenCase& c = GetParam();
  ExpectLooks(DriveKeys(c.keys + "screen\nattrs\n"), c.looks);
}

// Track 1 gets B-7 (or C-0), a cut and C-3 on rows 0 to 2; the note cells of track 1 are
// columns 10 to 12, those of track 2 columns 19 to 21.
INSTANTIATE_TEST_SUITE_P(
    Keys, Transpose,
    ::testing::Values(
        ScreenCase{
            "UpWithoutABlockRaisesTheTrackButNotBSevenOrTheCut",
            "key 7\nkey j\nkey =\nkey 3\nkey a\nkey Home\nkey >\n",
            {{10, 29, "B-7", ""}, {10, 30, "cut", ""}, {10, 31, "C#3", ""}, {10, 32, "---", ""}}},
        ScreenCase{
            "DownWithoutABlockLowersTheTrackButNotCZeroOrTheCut",
            "key 0\nkey a\nkey =\nkey 3\nkey a\nkey Home\nkey <\n",
            {{10, 29, "C-0", ""}, {10, 30, "cut", ""}, {10, 31, "B-2", ""}, {10, 32, "---", ""}}},
        // Rows 0 to 2 marked, the cursor on row 3, whose E-3 lies outside the block.
        ScreenCase{"UpOnTheBlockLeavesTheRowsOutsideIt",
                   "key 7\nkey j\nkey =\nkey 3\nkey a\nkey d\nkey Home\n" +
                       Repeat("key Shift+Down", 3) + "key >\n",
                   {{10, 26, "B-7", "6E6E6E"},
                    {10, 27, "cut", "6E6E6E"},
                    {10, 28, "C#3", "6E6E6E"},
                    {10, 29, "E-3", "4E4E4E"}}},
        ScreenCase{"DownOnTheBlockLowersBSeven",
                   "key 7\nkey j\nkey 3\nkey a\nkey d\nkey Home\n" + Repeat("key Shift+Down", 2) +
                       "key <\n",
                   {{10, 27, "A#7", ""}, {10, 28, "B-2", ""}, {10, 29, "E-3", ""}}},
        // The block lies in track 1: > in track 2 raises all of track 2 and leaves the block.
        ScreenCase{"ABlockInAnotherTrackLeavesTheWholeTrackToTranspose",
                   "key Shift+Down\nkey Shift+Down\nkey Tab\nkey Home\ntype asd\nkey Home\nkey >\n",
                   {{19, 29, "C#3", "4E4E4E"},
                    {19, 30, "D#3", "020202"},
                    {19, 31, "F-3", ""},
                    {10, 29, "", "6E6E6E"},
                    {10, 30, "", "6E6E6E"},
                    {10, 31, "", "020202"}}}),
    CaseName);

// Rows 8 to 11 of track 1 marked; the cursor then on row 12.
const std::string kMarkEightToEleven = "key PgDn\n" + Repeat("key Shift+Down", 4);

struct BlockCase {
  const char* name;
  std::string keys;
  int cursorRow;
  int cursorTrack;  // visible track of the cursor, 0 or 1
  int blockStart, blockEnd;
  std::string prefix = kIntoPattern;
};

void PrintTo(const BlockCase& c, std::ostream* os) {
  *os << c.name;
}

class BlockRows : public ::testing::TestWithParam<BlockCase> {};

// Every pattern line on screen shows the block's rows of track 1 highlighted and no others.
TEST_P(BlockRows, FollowInsertedAndDeletedRows) {
  const BlockCase& c = GetParam();
  PatternRun run = DriveKeys(c.keys + "screen\nattrs\n", {"/MIDI330"}, c.prefix);
  ASSERT_GE(run.lines.size(), 101u) << run.result.dumps;
  for (int q = std::max(0, c.cursorRow - 8); q <= std::min(63, c.cursorRow + 9); ++q) {
    int y = 29 + q - c.cursorRow;
    std::string expected = q == c.cursorRow && c.cursorTrack == 0 ? "4E4E4E"
                           : q >= c.blockStart && q < c.blockEnd  ? "6E6E6E"
                                                                  : "020202";
    EXPECT_EQ(run.Attributes(y, 10, 3), expected) << "row " << q;
  }
  char row[4];
  std::snprintf(row, sizeof row, "%02X", c.cursorRow);
  EXPECT_EQ(run.Text(29, 1, 2), row);
  EXPECT_EQ(run.Attributes(29, 10 + 9 * c.cursorTrack, 3), "4E4E4E");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BlockRows,
    ::testing::Values(
        BlockCase{"InsAboveTheBlockMovesItDown",
                  kMarkEightToEleven + Repeat("key Up", 7) + "key Ins\n", 5, 0, 9, 13},
        BlockCase{"InsOnItsFirstRowGrowsItAtTheEnd",
                  kMarkEightToEleven + Repeat("key Up", 4) + "key Ins\nkey Up\n", 7, 0, 8, 13},
        BlockCase{"InsOnTheRowAfterItLeavesIt", kMarkEightToEleven + "key Ins\n", 12, 0, 8, 12},
        BlockCase{"DelAboveTheBlockMovesItUp",
                  kMarkEightToEleven + Repeat("key Up", 7) + "key Del\n", 5, 0, 7, 11},
        BlockCase{"DelInsideItShrinksItAtTheEnd",
                  kMarkEightToEleven + Repeat("key Up", 2) + "key Del\n", 10, 0, 8, 11},
        BlockCase{"DelOnItsFirstRowShrinksItAtTheEnd",
                  kMarkEightToEleven + Repeat("key Up", 4) + "key Del\nkey Up\n", 7, 0, 8, 11},
        BlockCase{"InsInAnotherTrackLeavesIt",
                  kMarkEightToEleven + Repeat("key Up", 7) + "key Tab\nkey Ins\n", 5, 1, 8, 12},
        BlockCase{"ShiftInsInAnotherTrackMovesIt",
                  kMarkEightToEleven + Repeat("key Up", 7) + "key Tab\nkey Shift+Ins\n", 5, 1, 9,
                  13},
        BlockCase{"ShiftDelInAnotherTrackMovesIt",
                  kMarkEightToEleven + Repeat("key Up", 7) + "key Tab\nkey Shift+Del\n", 5, 1, 7,
                  11},
        // Rows 62 and 63 marked: Ins at row 60 moves the start to 63; the end stays at 64.
        BlockCase{
            "InsCannotPushItPastRow63",
            "key End\nkey Up\nkey Shift+Down\nkey Shift+Down\n" + Repeat("key Up", 3) + "key Ins\n",
            60, 0, 63, 64},
        // The block marked in pattern 1; Ins in track 1 of pattern 0 moves it all the same.
        BlockCase{
            "InsInItsTrackOfAnotherPatternMovesIt",
            kMarkEightToEleven + Repeat("key Up", 7) + "key Shift+Left\nkey Ins\nkey Shift+Right\n",
            5, 0, 9, 13,
            std::string(kIntoPattern) + "key Esc\nkey Shift+Ins\nkey Ctrl+Enter\nkey Tab\n"}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

class Clipboards : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(Clipboards, PasteWhatTheCopiesLeft) {
  const ScreenCase& c = GetParam();
  ExpectLooks(DriveKeys(c.keys + "screen\nattrs\n"), c.looks);
}

// Settings row 40 shows "Inn Vnn" from column 5 + 9k for visible track k.
INSTANTIATE_TEST_SUITE_P(
    Keys, Clipboards,
    ::testing::Values(
        // The track copy overwrites track 1 of the copied pattern, but the pattern's settings
        // come back from their own clipboard, so track 2's velocity 11 is gone again.
        ScreenCase{"ATrackCopyBecomesTrackOneOfTheCopiedPattern",
                   Lines({"key a", "key Tab", "key d", "key Ctrl+F2", "key Ctrl+Enter", "key Right",
                          "type 11", "key Esc", "key Shift+F2", "key Ctrl+F3"}),
                   {{0, 27, " 00  0000 --- 0000 --- 0000 --- ", ""},
                    {0, 28, " 01  0000 E-3 0000 E-3 0000 --- ", ""},
                    {5, 40, "I00 V68  I00 V68", ""}}},
        // The pattern copy overwrites the copied track's cells with track 1, but the track's
        // settings (velocity 11) survive it.
        ScreenCase{"APatternCopyKeepsTheCopiedTracksSettings",
                   Lines({"key a", "key Tab", "key Ctrl+Enter", "key Right", "type 11", "key Esc",
                          "key Shift+F2", "key d", "key Ctrl+F2", "key Tab", "key Shift+F3"}),
                   {{0, 27, " 00  0000 C-3 0000 --- 0000 C-3 ", ""},
                    {0, 28, " 01  0000 --- 0000 E-3 0000 --- ", ""},
                    {5, 40, "I00 V68  I00 V11  I00 V11", ""}}},
        ScreenCase{"ATrackPastedBeforeAnyCopyIsEmptyWithZeroSettings",
                   "key a\nkey Up\nkey Shift+F3\n",
                   {{0, 29, " 00  0000 --- ", ""},
                    {5, 40, "I00 V00  I00 V68", ""},
                    {5, 41, "R00 C00", ""},
                    {7, 42, "P00      P40", ""}}},
        ScreenCase{"APatternPastedBeforeAnyCopyIsEmptyWithZeroSettings",
                   "key a\nkey Tab\nkey d\nkey Home\nkey Ctrl+F3\n",
                   {{0, 29, " 00  0000 --- 0000 --- ", ""},
                    {0, 30, " 01  0000 --- 0000 --- ", ""},
                    {5, 40, "I00 V00  I00 V00", ""},
                    {7, 42, "P00      P00", ""}}},
        // Copies and pastes leave the block (rows 0 to 2 of track 1) and the cursor alone.
        ScreenCase{"CopiesAndPastesLeaveTheBlockAndTheCursor",
                   Repeat("key Shift+Down", 3) +
                       "key Shift+F2\nkey Tab\nkey Shift+F3\nkey Ctrl+F2\nkey Ctrl+F3\n",
                   {{10, 26, "", "6E6E6E"},
                    {10, 27, "", "6E6E6E"},
                    {10, 28, "", "6E6E6E"},
                    {10, 29, "", "020202"},
                    {0, 29, " 03 ", ""},
                    {19, 29, "", "4E4E4E"}}}),
    CaseName);

}  // namespace
}  // namespace editor::testing
