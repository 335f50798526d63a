// The block, row insertion and deletion, whole-track and whole-pattern clearing, and the
// clipboards: song bytes and the block fields after each key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern_rig.h"

namespace editor::testing {
namespace {

// Tests queue keys with Key and Keys and mid-run checks with Then; Run plays the queue in order,
// so an expectation written after Run sees only the final state. The helpers write the editor's
// fields directly, which gives a test any starting position without keys.
class BlockOpsTest : public PatternRig {
 protected:
  // A track spans five cursor columns and the note is the last of them, so track 3 gives column
  // 19. The track counts from the first visible one, which equals the song's track only while the
  // view is not scrolled.
  void AtNote(int track, int row) {
    editor.pattern.cursorColumn = uint8_t(track * 5 + 4);
    editor.pattern.cursorRow = uint8_t(row);
  }
  // The end is exclusive: rows 10 to 12 are start 10 and end 13, and a block reaching the last row
  // ends at 64.
  void ExpectBlock(int pattern, int track, int start, int end) {
    EXPECT_EQ(editor.pattern.blockPattern, pattern);
    EXPECT_EQ(editor.pattern.blockTrack, track);
    EXPECT_EQ(editor.pattern.blockStart, start);
    EXPECT_EQ(editor.pattern.blockEnd, end);
  }
  // Sets the range without the marking keys, so that tests can also store empty and reversed
  // ranges.
  void SetBlock(int pattern, int track, int start, int end) {
    editor.pattern.blockPattern = uint8_t(pattern);
    editor.pattern.blockTrack = uint8_t(track);
    editor.pattern.blockStart = uint8_t(start);
    editor.pattern.blockEnd = uint8_t(end);
  }
  // Track `track` of pattern `pattern` with a distinct cell in every row.
  void FillTrack(int pattern, int track) {
    for (int row = 0; row < 64; ++row)
      WritableCells(pattern).SetCell(track, row, RowCell(track, row));
  }
  // Effect, parameter and note in that order. The effect tells the track and the parameter the
  // row, so a misplaced cell shows where it came from: track 1, row 5 gives 0x11, 5, 6. Notes stay
  // within 1 to 64 here.
  static song::Cell RowCell(int track, int row) {
    return {uint8_t(0x10 + track), uint8_t(row), uint8_t(1 + row % 96)};
  }
};

TEST_F(BlockOpsTest, MarkingDownAndUpCoversTheRowsTheCursorLeaves) {
  struct Case {
    int row;
    std::string key;
    int presses;
    int start, end, rowAfter;
  };
  // The cursor ends one row beyond the marked ones, except where the pattern's edge holds it:
  // three presses of Shift+Up from row 10 mark 10, 9 and 8 and leave it on 7. On row 63 further
  // presses change nothing.
  const Case cases[] = {{10, "Shift+Down", 3, 10, 13, 13}, {63, "Shift+Down", 1, 63, 64, 63},
                        {63, "Shift+Down", 3, 63, 64, 63}, {10, "Shift+Up", 3, 8, 11, 7},
                        {0, "Shift+Up", 2, 0, 1, 0},       {4, "Shift+PgDn", 1, 4, 12, 12},
                        {20, "Shift+PgUp", 1, 13, 21, 12}};
  for (const Case& c : cases) {
    // The editor is shared by all the cases; without this the first press would continue the
    // previous case's run.
    editor.pattern.marking = 0;
    AtNote(3, c.row);
    for (int i = 0; i < c.presses; ++i) Key(c.key);
    Run();
    ExpectBlock(0, 3, c.start, c.end);
    EXPECT_EQ(editor.pattern.cursorRow, c.rowAfter) << c.row << " " << c.key;
  }
}

TEST_F(BlockOpsTest, MarkedNotesAreHighlightedAndAPlainMoveStartsANewBlock) {
  AtNote(1, 10);
  Keys({"Shift+Down", "Shift+Down", "Shift+Down"});
  Then([&] {
    // Cursor row 13 on screen row 29: rows 10 to 12 on screen rows 26 to 28.
    for (int y = 25; y <= 29; ++y) {
      // Attr takes the column before the row, while Text takes the row first.
      uint8_t expected = y >= 26 && y <= 28 ? 0x6E : (y == 29 ? 0x4E : 0x02);
      EXPECT_EQ(Attr(14 + 5, y), expected) << y;
    }
  });
  // The cursor goes from 13 to 14 unmarked, then row 14 alone becomes the new block.
  Keys({"Down", "Shift+Down"});  // the plain Down ended the run
  Run();
  ExpectBlock(0, 1, 14, 15);
}

TEST_F(BlockOpsTest, MarkingInAnotherTrackDoesNothingUntilTheRunEnds) {
  AtNote(1, 10);
  // Tab changes the track but does not end the run, so the second Shift+Down is refused and does
  // not even move the cursor.
  Keys({"Shift+Down", "Tab", "Shift+Down"});
  Then([&] {
    ExpectBlock(0, 1, 10, 11);
    EXPECT_EQ(editor.pattern.cursorRow, 11);
  });
  // The two moves cancel out, leaving the cursor on track 2's note at row 11 with the run ended.
  Keys({"Right", "Left", "Shift+Down"});  // Left and Right end the run
  Run();
  ExpectBlock(0, 2, 11, 12);
}

TEST_F(BlockOpsTest, CopyRunsShortAtRowSixtyThreeAndTheBlockMovesOntoIt) {
  FillTrack(0, 1);
  // Four rows copied to row 62 have room for two: rows 62 and 63 are written, the block shrinks to
  // 62 to 64, and the cursor stops at 63 instead of 64.
  SetBlock(0, 1, 0, 4);
  AtNote(2, 62);
  Key("C");
  Run();
  EXPECT_EQ(Cells(0).CellAt(2, 62), RowCell(1, 0));
  EXPECT_EQ(Cells(0).CellAt(2, 63), RowCell(1, 1));
  EXPECT_EQ(Cells(0).CellAt(2, 61), song::Cell{});
  ExpectBlock(0, 2, 62, 64);
  EXPECT_EQ(editor.pattern.cursorRow, 63);
}

TEST_F(BlockOpsTest, RepeatedCopiesLieOneAfterTheOtherAlsoFromAnotherPattern) {
  FillTrack(1, 5);
  SetBlock(1, 5, 10, 13);
  AtNote(0, 0);  // shown pattern 0
  // The first copy moves the block to rows 0 to 2 of pattern 0 and the cursor to row 3; the second
  // therefore copies that copy. Hence the source rows 10, 11, 12 repeat with i % 3.
  Keys({"C", "C"});
  Run();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Cells(0).CellAt(0, i), RowCell(5, 10 + i % 3)) << i;
  ExpectBlock(0, 0, 3, 6);
  EXPECT_EQ(editor.pattern.cursorRow, 6);
  EXPECT_EQ(Cells(1).CellAt(5, 10), RowCell(5, 10));  // the source is left alone
}

// The copy equals the block as it was, even where it overlaps the block below its first row.
TEST_F(BlockOpsTest, OverlappingCopyKeepsTheBlockAsItWas) {
  FillTrack(0, 0);
  // Rows 10 to 15 go to 12 to 17. Copying row by row from the top would read row 12 after row 10
  // had replaced it, so row 14 would wrongly receive row 10's cell.
  SetBlock(0, 0, 10, 16);
  AtNote(0, 12);
  Key("C");
  Run();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Cells(0).CellAt(0, 12 + i), RowCell(0, 10 + i)) << i;
  EXPECT_EQ(Cells(0).CellAt(0, 10), RowCell(0, 10));
  EXPECT_EQ(Cells(0).CellAt(0, 11), RowCell(0, 11));
  EXPECT_EQ(Cells(0).CellAt(0, 18), RowCell(0, 18));
  ExpectBlock(0, 0, 12, 18);
}

TEST_F(BlockOpsTest, CopyOfAnEmptyBlockOrOfAPatternThatIsGoneDoesNothing) {
  FillTrack(2, 0);
  struct Case {
    int pattern, start, end;
  };
  // An empty range, a reversed one, and a block in pattern 2, which comes last because it replaces
  // the song.
  for (const Case& c : {Case{0, 5, 5}, Case{0, 9, 4}, Case{2, 0, 8}}) {
    if (c.pattern == 2) {
      // A new soundtrack with fewer patterns: the block's pattern no longer exists.
      NewSong(editor);
      // The new song needs a pattern 0, since the checks below read its cells; pattern 2 stays
      // unallocated.
      editor.edits.AllocatePattern(editor.toolkit.Guard());
      editor.soundtrack.header.orderEntry(0) = 0;
    }
    SetBlock(c.pattern, 0, c.start, c.end);
    AtNote(1, 20);
    Key("C");
    Run();
    for (int row = 0; row < 64; ++row) EXPECT_EQ(Cells(0).CellAt(1, row), song::Cell{}) << row;
    ExpectBlock(c.pattern, 0, c.start, c.end);
    EXPECT_EQ(editor.pattern.cursorRow, 20);
  }
}

TEST_F(BlockOpsTest, TransposeSkipsTheEdgesCutsAndEmptyCells) {
  // 96 is the highest note and 1 the lowest; 0 is an empty cell. No block is set, so the whole
  // track is transposed although the cursor sits on row 40.
  const uint8_t notes[] = {96, 95, 1, 2, song::kNoteCut, 0, 50};
  for (int i = 0; i < 7; ++i) WritableCells(0).SetNote(4, i, notes[i]);
  AtNote(4, 40);
  Key(">");
  Then([&] {
    const uint8_t up[] = {96, 96, 2, 3, song::kNoteCut, 0, 51};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Cells(0).Note(4, i), up[i]) << i;
  });
  Keys({"<", "<"});
  Run();
  // Two steps down from the raised notes, not from the originals. Clamping loses information: 95
  // and 96 both became 96 and now both end at 94, while 2 reaches 1 and stays there.
  const uint8_t down[] = {94, 94, 1, 1, song::kNoteCut, 0, 49};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Cells(0).Note(4, i), down[i]) << i;
  EXPECT_EQ(editor.pattern.cursorRow, 40);
}

TEST_F(BlockOpsTest, TransposeKeepsToTheBlockInTheCursorsTrack) {
  for (int row = 0; row < 64; ++row) {
    WritableCells(0).SetNote(4, row, 30);
    WritableCells(1).SetNote(4, row, 30);
  }
  SetBlock(0, 4, 8, 10);
  // The cursor's row is outside the block; sharing its track and pattern is enough to limit the
  // transposition to rows 8 and 9.
  AtNote(4, 0);
  Key(">");
  Then([&] {
    for (int row = 0; row < 64; ++row)
      EXPECT_EQ(Cells(0).Note(4, row), row >= 8 && row < 10 ? 31 : 30) << row;
  });
  Keys({"Shift+Right", ">"});  // the block lies in pattern 0: all of pattern 1's track
  Run();
  for (int row = 0; row < 64; ++row) EXPECT_EQ(Cells(1).Note(4, row), 31) << row;
}

struct RowCase {
  std::string key;
  int track;  // the cursor's track
  int row;
  int blockStart, blockEnd;  // block in track 0 before
  int startAfter, endAfter;
};

// BlockOpsTest supplies the fixture and its helpers, WithParamInterface only the parameter that
// TEST_P needs.
class RowKeyTest : public BlockOpsTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowKeyTest, RowsMoveAndTheBlockFollows) {
  const RowCase& c = GetParam();
  for (int t = 0; t < 3; ++t) FillTrack(0, t);
  SetBlock(0, 0, c.blockStart, c.blockEnd);
  AtNote(c.track, c.row);
  Key(c.key);
  Run();
  // With Shift the key acts on all tracks, otherwise on the cursor's track alone; rfind from
  // position 0 tests for a prefix.
  bool all = c.key.rfind("Shift+", 0) == 0;
  bool insert = c.key.find("Ins") != std::string::npos;
  for (int t = 0; t < 3; ++t) {
    bool changed = all || t == c.track;
    for (int row = 0; row < 64; ++row) {
      song::Cell expected = RowCell(t, row);
      // Rows above the cursor never change. Insertion at row 5 empties it, moves old row 5 to 6
      // and drops old row 63; deletion pulls the rows below up by one and empties row 63.
      if (changed && row >= c.row) {
        if (insert) {
          expected = row == c.row ? song::Cell{} : RowCell(t, row - 1);
        } else {
          expected = row == 63 ? song::Cell{} : RowCell(t, row + 1);
        }
      }
      ASSERT_EQ(Cells(0).CellAt(t, row), expected) << c.key << " track " << t << " row " << row;
    }
  }
  EXPECT_EQ(editor.pattern.blockStart, c.startAfter);
  EXPECT_EQ(editor.pattern.blockEnd, c.endAfter);
  EXPECT_EQ(editor.pattern.cursorRow, c.row);
}

// The end is capped at 64, so an insertion at row 20 turns 60 to 64 into 61 to 64, one row
// shorter. The Shift cases put the cursor outside track 0 to show that its block still follows.
INSTANTIATE_TEST_SUITE_P(
    InsertAndDelete, RowKeyTest,
    ::testing::Values(RowCase{"Ins", 0, 5, 8, 12, 9, 13},   // below: the block moves down
                      RowCase{"Ins", 0, 8, 8, 12, 8, 13},   // on its first row: it grows
                      RowCase{"Ins", 1, 5, 8, 12, 8, 12},   // another track: it stays
                      RowCase{"Ins", 0, 63, 8, 12, 8, 12},  // only row 63 emptied
                      RowCase{"Ins", 0, 20, 60, 64, 61, 64}, RowCase{"Del", 0, 5, 8, 12, 7, 11},
                      RowCase{"Del", 0, 9, 8, 12, 8, 11}, RowCase{"Del", 0, 63, 8, 12, 8, 12},
                      RowCase{"Shift+Ins", 2, 0, 8, 12, 9, 13},
                      RowCase{"Shift+Del", 1, 0, 8, 12, 7, 11}));

TEST_F(BlockOpsTest, ClearTrackAsksAndTakesOnlyLowerCaseAnswers) {
  FillTrack(0, 6);
  // Differs from the default 0x68, so that the reset of the settings can be seen.
  Setting(song::TrackSetting::Velocity, 0, 6) = 0x90;
  AtNote(6, 3);
  Key("Shift+F1");
  Then([&] {
    EXPECT_EQ(Text(28, 22, 37), " Are You sure to clear whole track ? ");
    EXPECT_EQ(Text(29, 22, 37), "        <Y> - Yes     <N> - No       ");
    EXPECT_EQ(Attr(22, 28), 0x1F);
    EXPECT_EQ(Attr(21, 27), 0x1F);  // the frame
  });
  // None of these closes the box; a capital Y must not clear anything.
  Keys({"Y", "N", "Enter"});
  Then([&] {
    EXPECT_EQ(Text(28, 22, 37), " Are You sure to clear whole track ? ");  // still asking
    EXPECT_EQ(Cells(0).CellAt(6, 3), RowCell(6, 3));
  });
  Key("y");
  Run();
  for (int row = 0; row < 64; ++row) EXPECT_EQ(Cells(0).CellAt(6, row), song::Cell{}) << row;
  // Instrument, velocity, pan, reverb, chorus; instrument 0xFF means that the track has none.
  EXPECT_EQ(song::GetTrackDefaults(editor.soundtrack.header, 0, 6),
            (song::TrackDefaultValues{0xFF, 0x68, 0x40, 0x00, 0x00}));
  EXPECT_NE(Text(28, 22, 10), " Are You s");  // the box is gone
}

TEST_F(BlockOpsTest, ClearPatternAnsweredNoLeavesEverything) {
  FillTrack(0, 0);
  // The first and last tracks, so that a clear covering only the visible tracks would fail.
  FillTrack(0, 31);
  Setting(song::TrackSetting::Pan, 0, 31) = 0x11;
  Key("Ctrl+F1");
  Then([&] {
    EXPECT_EQ(Text(28, 22, 38), " Are You sure to clear whole pattern? ");
    EXPECT_EQ(Text(29, 22, 38), "        <Y> - Yes      <N> - No       ");
    EXPECT_EQ(Attr(22, 28), 0x4F);
  });
  Key("n");
  Then([&] {
    EXPECT_EQ(Cells(0).CellAt(31, 9), RowCell(31, 9));
    EXPECT_EQ(Setting(song::TrackSetting::Pan, 0, 31), 0x11);
  });
  // The box is opened again and this time confirmed, on the data that the refusal kept.
  Keys({"Ctrl+F1", "y"});
  Run();
  for (uint8_t byte : Cells(0).Bytes()) ASSERT_EQ(byte, 0);
  for (int t = 0; t < 32; ++t)
    EXPECT_EQ(song::GetTrackDefaults(editor.soundtrack.header, 0, t),
              (song::TrackDefaultValues{0xFF, 0x68, 0x40, 0x00, 0x00}))
        << t;
  EXPECT_EQ(Cells(1).Bytes()[0], 0);
}

// The track clipboard is track 1 of the pattern clipboard; the settings clipboards are apart.
TEST_F(BlockOpsTest, TrackCopyAfterPatternCopyBecomesTrackOneOfThePastedPattern) {
  FillTrack(0, 0);
  FillTrack(0, 5);
  FillTrack(0, 20);
  for (int t = 0; t < 32; ++t) Setting(song::TrackSetting::Reverb, 0, t) = uint8_t(t);
  Setting(song::TrackSetting::Chorus, 0, 5) = 0x55;
  AtNote(5, 0);
  // The order matters: the pattern copy fills the cell clipboard, then the track copy overwrites
  // its first track with track 5, which therefore appears twice in pattern 2.
  Keys({"Ctrl+F2", "Shift+F2", "Shift+Right", "Shift+Right", "Ctrl+F3"});
  Run();
  ASSERT_EQ(editor.pattern.shownPattern, 2);
  for (int row = 0; row < 64; ++row) {
    ASSERT_EQ(Cells(2).CellAt(0, row), RowCell(5, row)) << row;
    ASSERT_EQ(Cells(2).CellAt(20, row), RowCell(20, row)) << row;
    ASSERT_EQ(Cells(2).CellAt(5, row), RowCell(5, row)) << row;
  }
  for (int t = 0; t < 32; ++t) EXPECT_EQ(Setting(song::TrackSetting::Reverb, 2, t), t) << t;
  // Track 5's 0x55 went to the track settings clipboard, which a pattern paste does not read.
  EXPECT_EQ(Setting(song::TrackSetting::Chorus, 2, 0), 0x00);  // the pattern's track 1
}

// A pattern copy replaces the copied track's cells but not its settings.
TEST_F(BlockOpsTest, TrackPasteAfterAPatternCopyTakesItsTrackOneWithTheTrackSettings) {
  FillTrack(0, 0);
  FillTrack(0, 3);
  // Five different values, so that settings pasted into the wrong field show up.
  Setting(song::TrackSetting::Instrument, 0, 3) = 0xF2;
  Setting(song::TrackSetting::Velocity, 0, 3) = 0xA0;
  Setting(song::TrackSetting::Pan, 0, 3) = 0x12;
  Setting(song::TrackSetting::Reverb, 0, 3) = 0x34;
  Setting(song::TrackSetting::Chorus, 0, 3) = 0x56;
  AtNote(3, 7);
  // Shift+F8 scrolls to first track 24 and keeps the cursor's column, so visible track 3 is now
  // track 27.
  Keys({"Shift+F2", "Ctrl+F2", "Shift+Right", "Shift+F8", "Shift+F3"});  // track 25 of pattern 1
  Run();
  for (int row = 0; row < 64; ++row) ASSERT_EQ(Cells(1).CellAt(27, row), RowCell(0, row)) << row;
  EXPECT_EQ(song::GetTrackDefaults(editor.soundtrack.header, 1, 27),
            (song::TrackDefaultValues{0xF2, 0xA0, 0x12, 0x34, 0x56}));
  EXPECT_EQ(editor.pattern.cursorRow, 7);
}

TEST_F(BlockOpsTest, PastingBeforeAnyCopyGivesEmptyCellsAndZeroSettings) {
  FillTrack(0, 0);
  FillTrack(0, 1);
  AtNote(0, 0);
  Keys({"Shift+F3", "Shift+Right", "Ctrl+F3"});
  Run();
  for (int row = 0; row < 64; ++row) EXPECT_EQ(Cells(0).CellAt(0, row), song::Cell{}) << row;
  EXPECT_EQ(Cells(0).CellAt(1, 5), RowCell(1, 5));
  // Zero settings are not the cleared defaults: instrument 0 is a real instrument, unlike 0xFF,
  // and the velocity is 0 instead of 0x68.
  EXPECT_EQ(song::GetTrackDefaults(editor.soundtrack.header, 0, 0), song::TrackDefaultValues{});
  for (int t = 0; t < 32; ++t)
    EXPECT_EQ(song::GetTrackDefaults(editor.soundtrack.header, 1, t), song::TrackDefaultValues{})
        << t;
}

}  // namespace
}  // namespace editor::testing
