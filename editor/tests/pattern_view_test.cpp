// The pattern view, drawn from a prepared state and compared cell by cell with what the layout
// tables ask for.
#include "editor/pattern/pattern_view.h"

#include <gtest/gtest.h>

#include <string>

#include "pattern_rig.h"

namespace editor::testing {
namespace {

class PatternViewTest : public PatternRig {
 protected:
  void Draw() {
    editor.pattern.drawing = 1;
    DrawPatternView(editor);
    editor.pattern.drawing = 0;
  }
  // The attributes of `count` cells of screen row y from column x, as hex pairs.
  std::string Attrs(int y, int x, int count) const {
    std::string text;
    for (int i = 0; i < count; ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", Attr(x + i, y));
      text += hex;
    }
    return text;
  }
  static std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  }
};

// One line in full: row numbers, digits of a command and of an empty effect, a note, a cut, an
// empty cell and a byte no note has.
TEST_F(PatternViewTest, PatternLineCarriesEveryCellOfEightTracks) {
  song::PatternView cells = WritableCells(0);
  cells.SetCell(0, 8, {0x13, 0x7F, 49});   // command 3, parameter 7F, C-4
  cells.SetCell(1, 8, {0x20, 0x45, 97});   // speed 2, command 0 with a parameter left, cut
  cells.SetCell(3, 8, {0x00, 0x00, 200});  // a note byte a file can hold but no key enters
  cells.SetCell(7, 8, {0xFA, 0x01, 96});   // B-7
  editor.pattern.cursorRow = 8;
  Draw();
  EXPECT_EQ(Text(29),
            " 08  137F C-4 2045 cut 0000 --- 0000 ??? 0000 --- 0000 --- 0000 --- FA01 B-7  08");
  std::string empty = "080808080002020200";
  EXPECT_EQ(Attrs(29, 0, 80), "0008080000" + std::string("080C070700020202") + "00" +
                                  "080808080002020200" + empty + empty + empty + empty + empty +
                                  "080C070700020202" + "00" + "000808");
}

TEST_F(PatternViewTest, CursorRowsAtTheEdgesBlankTheLinesBeyondThePattern) {
  editor.pattern.cursorRow = 0;
  Draw();
  for (int y = 21; y <= 28; ++y) {
    EXPECT_EQ(Text(y), std::string(80, ' ')) << y;
    EXPECT_EQ(Attrs(y, 0, 80), std::string(160, '0')) << y;
  }
  for (int q = 0; q <= 9; ++q)
    EXPECT_EQ(Text(29 + q, 1, 2), (q < 10 ? "0" : "") + std::to_string(q));

  editor.pattern.cursorRow = 63;
  Draw();
  EXPECT_EQ(Text(21, 1, 2), "37");  // row 55
  EXPECT_EQ(Text(29, 1, 2), "3F");
  for (int y = 30; y <= 38; ++y) EXPECT_EQ(Attrs(y, 0, 80), std::string(160, '0')) << y;
}

TEST_F(PatternViewTest, HeadersAndRulerFollowTheFirstTrack) {
  editor.pattern.firstTrack = 24;
  Draw();
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(Text(19, 5 + 9 * k, 8), "Track " + std::to_string(25 + k));
    EXPECT_EQ(Attrs(19, 5 + 9 * k, 8), Repeat("02", 8));
  }
  EXPECT_EQ(Text(48, 37, 39), "1234 5678 9012 3456 7890 1234 5678 9012");
  // Tracks 1-9 dark grey, 10-19 grey, 20-29 yellow, 30-32 white; 25 to 32 marked in red.
  EXPECT_EQ(Attrs(48, 37, 39), Repeat("08", 11) + Repeat("07", 12) + Repeat("0E", 7) +
                                   Repeat("4E", 4) + "0E" + "4E" + Repeat("4F", 3));
  editor.pattern.firstTrack = 0;
  Draw();
  EXPECT_EQ(Text(19, 5, 8), "Track 01");
  EXPECT_EQ(Attrs(48, 37, 11), Repeat("48", 4) + "08" + Repeat("48", 4) + "0808");
}

TEST_F(PatternViewTest, MuteMarkerBlinksRedAndGoesAtTheNextRedraw) {
  editor.player.muted[2] = 1;
  Draw();
  EXPECT_EQ(Text(20, 23, 8), " *MUTE* ");
  EXPECT_EQ(Attrs(20, 23, 8), Repeat("84", 8));
  EXPECT_EQ(Attrs(20, 5, 8), Repeat("00", 8));
  editor.player.muted[2] = 0;
  Draw();
  EXPECT_EQ(Text(20, 23, 8), std::string(8, ' '));
  EXPECT_EQ(Attrs(20, 23, 8), Repeat("00", 8));
}

TEST_F(PatternViewTest, SettingsRowsShowTheFiveSettingsAndTheStar) {
  Setting(song::TrackSetting::Instrument, 0, 0) = 0xFF;  // no instrument
  Setting(song::TrackSetting::Instrument, 0, 1) = 0xF3;  // a drum set
  Setting(song::TrackSetting::Velocity, 0, 1) = 0xE8;    // star and 0x68
  Setting(song::TrackSetting::Reverb, 0, 1) = 0x28;
  Setting(song::TrackSetting::Chorus, 0, 1) = 0x0A;
  Setting(song::TrackSetting::Pan, 0, 1) = 0x7F;
  Draw();
  struct Expected {
    int x, y;
    std::string text;
  };
  for (const Expected& e :
       {Expected{5, 40, "IFF"}, Expected{14, 40, "IF3"}, Expected{18, 40, "V68"},
        Expected{14, 41, "R28"}, Expected{18, 41, "C0A"}, Expected{16, 42, "P7F"}}) {
    EXPECT_EQ(Text(e.y, e.x, 3), e.text) << e.x << "," << e.y;
    EXPECT_EQ(Attrs(e.y, e.x, 3), "080808") << e.x << "," << e.y;
  }
  EXPECT_EQ(Char(20, 42), '*');
  EXPECT_EQ(Attr(20, 42), 0x04);
  EXPECT_EQ(Char(11, 42), ' ');  // track 1 has no star
  EXPECT_EQ(Attr(11, 42), 0x04);
  // The cells between the fields keep what the frames left there.
  EXPECT_EQ(Attr(17, 40), 0x08);
  EXPECT_EQ(Attr(14, 42), 0x08);
}

TEST_F(PatternViewTest, BlockAndPlayingRowHighlightsCombine) {
  for (int row = 6; row <= 12; ++row) WritableCells(0).SetNote(2, row, 49);
  editor.pattern.cursorRow = 8;  // pattern row q on screen row 21 + q
  editor.pattern.blockPattern = 0;
  editor.pattern.blockTrack = 2;
  editor.pattern.blockStart = 8;
  editor.pattern.blockEnd = 11;
  editor.player.playing = 0xFF;
  editor.player.currentPattern = 0;
  editor.player.row = 10;  // the next row to play: row 9 is highlighted
  Draw();
  int note = 5 + 9 * 2 + 5;
  EXPECT_EQ(Attrs(21 + 7, note, 3), "020202");
  EXPECT_EQ(Attrs(21 + 8, note, 3), "6E6E6E");
  EXPECT_EQ(Attrs(21 + 9, note, 3), "7E7E7E");
  EXPECT_EQ(Attrs(21 + 10, note, 3), "6E6E6E");
  EXPECT_EQ(Attrs(21 + 11, note, 3), "020202");
  EXPECT_EQ(Attrs(21 + 9, 0, 5), "1018181010");  // blanks and row numbers of the playing row
  EXPECT_EQ(Attrs(21 + 9, 5, 4), "18181818");

  editor.pattern.blockPattern = 1;  // a block in another pattern shows nowhere here
  editor.player.currentPattern = 1;
  Draw();
  EXPECT_EQ(Attrs(21 + 8, note, 3), "020202");
  EXPECT_EQ(Attrs(21 + 9, 0, 5), "0008080000");
}

TEST_F(PatternViewTest, PlayingRowZeroFollowsTheLastRowOfThePass) {
  editor.pattern.cursorRow = 63;
  editor.player.playing = 0xFF;
  editor.player.currentPattern = 0;
  editor.player.row = 0;  // wrapped: row 63 was the last one played
  Draw();
  EXPECT_EQ(Attr(0, 29), 0x10);
  EXPECT_EQ(Attr(0, 28), 0x00);
}

TEST_F(PatternViewTest, CursorCellsForEveryPosition) {
  struct Case {
    int column;
    std::vector<int> cells;
  };
  for (const Case& c : {Case{0, {5}}, Case{1, {6}}, Case{2, {7}}, Case{3, {8}},
                        Case{4, {10, 11, 12}}, Case{22, {43}}, Case{39, {73, 74, 75}}}) {
    editor.pattern.cursorColumn = uint8_t(c.column);
    editor.pattern.showCellCursor = 1;
    Draw();
    int marked = 0;
    for (int x = 0; x < 80; ++x) marked += Attr(x, 29) == 0x4E;
    EXPECT_EQ(marked, int(c.cells.size())) << c.column;
    for (int x : c.cells) EXPECT_EQ(Attr(x, 29), 0x4E) << c.column << " at " << x;
  }
  editor.pattern.showCellCursor = 0;
  Draw();
  EXPECT_EQ(Attr(10, 29), 0x02);
}

TEST_F(PatternViewTest, SettingsCursorForEveryField) {
  struct Case {
    int field, y, x;
  };
  editor.pattern.cursorColumn = 9;  // visible track 1, columns from 14
  editor.pattern.showSettingsCursor = 1;
  for (const Case& c :
       {Case{0, 40, 15}, Case{1, 40, 19}, Case{2, 41, 15}, Case{3, 41, 19}, Case{4, 42, 17}}) {
    editor.pattern.settingsField = uint8_t(c.field);
    Draw();
    EXPECT_EQ(Attrs(c.y, c.x, 2), "4E4E") << c.field;
    EXPECT_EQ(Attr(c.x - 1, c.y), 0x08) << c.field;  // the letter keeps its colour
  }
}

// A box over the pattern area has a bright-white foreground in every cell: redraws pass around
// it, in the lines, the blank lines, the settings and under the cursor.
TEST_F(PatternViewTest, ProtectedCellsSurviveRedraws) {
  struct Place {
    int x, y;
  };
  const Place places[] = {{3, 22}, {30, 33}, {10, 29}, {6, 40}, {20, 42}};
  editor.pattern.cursorRow = 0;  // rows 21 to 28 are blank lines
  editor.pattern.cursorColumn = 4;
  editor.pattern.showCellCursor = 1;
  for (const Place& p : places) {
    machine.memory.At(pc::kTextSegment)[(p.y * 80 + p.x) * 2] = 0xC4;
    machine.memory.At(pc::kTextSegment)[(p.y * 80 + p.x) * 2 + 1] = 0x1F;
  }
  for (int i = 0; i < 3; ++i) Draw();
  for (const Place& p : places) {
    EXPECT_EQ(Char(p.x, p.y), 0xC4) << p.x << "," << p.y;
    EXPECT_EQ(Attr(p.x, p.y), 0x1F) << p.x << "," << p.y;
  }
  EXPECT_EQ(Attr(11, 29), 0x4E);  // the rest of the cursor is drawn
}

TEST_F(PatternViewTest, StopOrGoToEntryShowsTheBlankForm) {
  editor.pattern.cursorRow = 8;
  Draw();  // something to wipe
  ASSERT_EQ(Text(19, 5, 8), "Track 01");
  machine.memory.At(pc::kTextSegment)[(30 * 80 + 40) * 2 + 1] = 0x7F;  // a protected cell
  for (uint8_t entry : {song::kOrderStop, song::kOrderGoTo}) {
    editor.soundtrack.header.orderEntry(0) = entry;
    Draw();
    for (int y = 19; y <= 42; ++y) {
      for (int x = 0; x < 80; ++x) {
        if (x == 40 && y == 30) continue;
        ASSERT_EQ(Char(x, y), ' ') << x << "," << y;
        ASSERT_EQ(Attr(x, y), 0x00) << x << "," << y;
      }
    }
    EXPECT_EQ(Attr(40, 30), 0x7F);
    EXPECT_EQ(Text(45, 14, 16), std::string(16, ' '));
    EXPECT_EQ(Attrs(45, 14, 16), Repeat("0F", 16));
    EXPECT_EQ(Text(48, 37, 39), "1234 5678 9012 3456 7890 1234 5678 9012");
    EXPECT_EQ(Attrs(48, 37, 39),
              Repeat("08", 11) + Repeat("07", 12) + Repeat("0E", 13) + Repeat("0F", 3));
  }
}

TEST_F(PatternViewTest, PatternNameStandsUnderTheFileName) {
  std::string name = "Chorus riff  #2 ";
  std::memcpy(editor.soundtrack.header.patternName(0), name.data(), 16);
  Draw();
  EXPECT_EQ(Text(45, 14, 16), name);
  EXPECT_EQ(Attrs(45, 14, 16), Repeat("0F", 16));
}

// A cursor record a file or a bug left out of range never reads past the pattern.
TEST_F(PatternViewTest, OutOfRangeStateStaysInsideThePattern) {
  editor.pattern.firstTrack = 200;
  editor.pattern.cursorColumn = 250;
  editor.pattern.cursorRow = 255;
  editor.pattern.showCellCursor = 1;
  editor.structure.orderTop = 250;
  editor.structure.orderRow = 250;  // reads the last entry, 0 here
  editor.soundtrack.header.orderEntry(127) = 0;
  Draw();
  EXPECT_EQ(Text(19, 5, 8), "Track 25");
  editor.pattern.shownPattern = 9;  // not allocated
  Draw();
  EXPECT_EQ(Text(19, 5, 8), std::string(8, ' '));
}

}  // namespace
}  // namespace editor::testing
