// The painter's bytes played on a small model of a terminal: what it ends up showing, and how
// many cells each frame wrote.
#include "pc/term/cell_painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/video.h"

namespace pc {
namespace {

// Understands the sequences a painter may send and nothing else: a stray one fails the test.
struct ModelTerminal {
  static constexpr int kRows = 50;
  std::vector<TerminalCell> cells = std::vector<TerminalCell>(size_t(kRows) * kTextColumns);
  int row = 0, column = 0;
  uint32_t foreground = 0xC0C0C0, background = 0;  // the terminal's own, after SGR 0
  bool cursorVisible = true;
  int cursorStyle = 0;
  int cellsWritten = 0;

  // The ASSERT macros return from the function on failure, which is why this and Pen return
  // nothing. The row and column are checked before the store, so a bad move fails the test instead
  // of writing outside the cells.
  void Play(const std::string& bytes) {
    cellsWritten = 0;
    size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\x1b') {
        i = Sequence(bytes, i);
        continue;
      }
      char32_t code = 0;
      const auto lead = uint8_t(bytes[i]);
      // UTF-8 of one to three bytes. U+2502 comes as E2 94 82: the lead gives 2, the next byte
      // makes it 0x94 and the last 0x2502.
      const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
      code = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
      for (int k = 1; k < length; ++k) code = code << 6 | (uint8_t(bytes[i + k]) & 0x3F);
      i += size_t(length);
      ASSERT_LT(row, kRows);
      ASSERT_LT(column, kTextColumns);
      cells[size_t(row) * kTextColumns + column] = {code, foreground, background};
      ++cellsWritten;
      // After the last column the cursor stays on it, so a painter that counts on wrapping would
      // overwrite that cell and fail the comparison.
      if (column + 1 < kTextColumns) ++column;  // autowrap off
    }
  }

  // Reads the sequence whose ESC is at i and returns the index after its final byte. It has a
  // result, so it can only use the failures that go on, EXPECT and ADD_FAILURE.
  size_t Sequence(const std::string& bytes, size_t i) {
    EXPECT_EQ(bytes[i + 1], '[') << "not a CSI sequence at " << i;
    size_t end = i + 2;
    while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
    const std::string body = bytes.substr(i + 2, end - i - 2);
    const char final = bytes[end];
    std::vector<int> numbers;
    // Private sequences, those with a question mark, are matched by their whole body below and
    // leave the numbers empty.
    if (body.empty() || body[0] != '?') {
      std::string number;
      // The added semicolon closes the last number: "4;11" gives 4 and 11. An empty body gives a
      // single 0, so a bare ESC [ m resets the pen. The space before the q of a cursor style is
      // skipped.
      for (char c : body + ";") {
        if (c == ';') {
          numbers.push_back(number.empty() ? 0 : std::stoi(number));
          number.clear();
        } else if (c != ' ') {
          number += c;
        }
      }
    }
    if (final == 'H') {
      // The terminal counts rows and columns from 1, the model from 0.
      row = numbers.at(0) - 1;
      column = numbers.at(1) - 1;
    } else if (final == 'J' && body == "2") {
      // Erasing fills with the current pen's background, so a clear is only black when the pen was
      // reset before it. It is not counted in cellsWritten.
      for (TerminalCell& cell : cells) cell = {U' ', foreground, background};
    } else if (final == 'h' && body == "?25") {
      cursorVisible = true;
    } else if (final == 'l' && body == "?25") {
      cursorVisible = false;
    } else if (final == 'q') {
      cursorStyle = numbers.at(0);
    } else if (final == 'm') {
      Pen(numbers);
    } else {
      ADD_FAILURE() << "unexpected sequence ESC [" << body << final;
    }
    return end + 1;
  }

  // One sequence may set both colours. An RGB colour takes five numbers and a palette entry three;
  // k skips all but the last, which the loop's own step passes. 38;5;227;48;5;19 leaves the
  // foreground 0xFF0000E3 and the background 0xFF000013. A sequence cut short makes at() throw,
  // which fails the test.
  void Pen(const std::vector<int>& n) {
    for (size_t k = 0; k < n.size(); ++k) {
      if (n[k] == 0) {
        foreground = 0xC0C0C0;
        background = 0;
        continue;
      }
      ASSERT_TRUE(n[k] == 38 || n[k] == 48) << n[k];
      uint32_t& target = n[k] == 38 ? foreground : background;
      if (n.at(k + 1) == 2) {
        target = uint32_t(n.at(k + 2)) << 16 | uint32_t(n.at(k + 3)) << 8 | uint32_t(n.at(k + 4));
        k += 4;
      } else {
        ASSERT_EQ(n.at(k + 1), 5);
        target = 0xFF000000 | uint32_t(n.at(k + 2));  // a palette entry, told apart from RGB
        k += 2;
      }
    }
  }

  const TerminalCell& At(int r, int c) const { return cells[size_t(r) * kTextColumns + c]; }
};

// A text page of `rows` rows, all grey on black spaces.
DisplaySnapshot TextPage(int rows) {
  DisplaySnapshot display;
  display.state.mode = kTextMode;
  display.state.rows = rows;
  display.state.cursorStart = 0x20;  // hidden
  display.text.assign(size_t(rows) * kTextColumns * 2, 0);
  // Each cell is a character byte and then its attribute, so the odd bytes are the attributes. The
  // characters stay 0, which is shown as a space.
  for (size_t i = 1; i < display.text.size(); i += 2) display.text[i] = 0x07;
  return display;
}

// Nothing checks the range: the text must end within the page, and one longer than its row runs on
// into the next.
void Put(DisplaySnapshot& display, int row, int column, const std::string& text,
         uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t at = (size_t(row) * kTextColumns + column + i) * 2;
    display.text[at] = uint8_t(text[i]);
    display.text[at + 1] = attribute;
  }
}

// The painter and the terminal both live through all the frames of a test, so each Frame is
// painted as a change from the one before it. The cells and bytes are those of the last frame
// alone.
struct PainterRig {
  CellPainter painter{TerminalColours::Direct};
  ModelTerminal terminal;
  std::vector<TerminalCell> cells;
  std::string bytes;

  void Frame(const DisplaySnapshot& display, bool blinkOn = true) {
    const int rows = TerminalCellsOf(display, blinkOn, cells);
    bytes.clear();
    painter.Paint(cells, rows, CursorOf(display.state), bytes);
    terminal.Play(bytes);
  }
  // Every cell of the display shows as its cell: nothing a frame skipped was wrong.
  void ExpectShows(int rows) {
    // The cells compared are those the last Frame made, so call that first and pass no more rows
    // than its page had.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < kTextColumns; ++c)
        ASSERT_EQ(terminal.At(r, c), cells[size_t(r) * kTextColumns + c]) << r << "," << c;
  }
};

TEST(CellPainter, DrawsWholeFirstThenOnlyTheChangedCellsAndNothingForAStillScreen) {
  PainterRig rig;
  DisplaySnapshot page = TextPage(50);
  Put(page, 0, 0, "Notewright", 0x1E);
  rig.Frame(page);
  // A search from the end limited to position 0 matches only at the very start.
  EXPECT_EQ(rig.bytes.rfind("\x1b[0m\x1b[2J", 0), 0u) << "a first frame clears first";
  EXPECT_EQ(rig.terminal.cellsWritten, 50 * kTextColumns);
  rig.ExpectShows(50);

  rig.Frame(page);
  EXPECT_EQ(rig.bytes, "") << "an unchanged screen sends nothing";

  // Two cells on one row, one on the last cell of the page and one two rows down.
  Put(page, 3, 10, "ab", 0x07);
  Put(page, 49, 79, "z", 0x4F);
  Put(page, 5, 0, "q", 0x07);
  rig.Frame(page);
  // Two for "ab", one for "z" and one for "q"; the cells between them are not sent again.
  EXPECT_EQ(rig.terminal.cellsWritten, 4);
  rig.ExpectShows(50);
  // Neighbours in a row share one move and one pen.
  EXPECT_EQ(rig.bytes.find("\x1b[4;11Hab"), 0u) << rig.bytes;
}

TEST(CellPainter, ColourSequences) {
  struct Case {
    TerminalColours colours;
    uint8_t attribute;
    const char* pen;
  };
  // The low four bits are the foreground and the next three the background. 0x1E is colour 14,
  // 255;255;85, on colour 1, 0;0;170. 0xF8 is colour 8 on colour 7, since its top bit is not part
  // of the background.
  const Case cases[] = {
      {TerminalColours::Direct, 0x1E, "\x1b[38;2;255;255;85;48;2;0;0;170m"},
      {TerminalColours::Direct, 0x4F, "\x1b[38;2;255;255;255;48;2;170;0;0m"},
      {TerminalColours::Palette256, 0x1E, "\x1b[38;5;227;48;5;19m"},
      // Bit 7 blinks: the background keeps three bits.
      {TerminalColours::Palette256, 0xF8, "\x1b[38;5;240;48;5;248m"},
  };
  for (const Case& c : cases) {
    // A new painter for each case has no pen or page from the case before, so the first cell must
    // come with its full pen.
    CellPainter painter(c.colours);
    DisplaySnapshot page = TextPage(25);
    Put(page, 0, 0, "x", c.attribute);
    std::vector<TerminalCell> cells;
    const int rows = TerminalCellsOf(page, true, cells);
    std::string bytes;
    painter.Paint(cells, rows, CursorOf(page.state), bytes);
    EXPECT_NE(bytes.find(std::string("\x1b[1;1H") + c.pen + "x"), std::string::npos)
        << "attribute " << int(c.attribute) << ": " << bytes.substr(0, 80);
  }
}

TEST(CellPainter, BlinkingCellsAloneChangeWithThePhase) {
  PainterRig rig;
  DisplaySnapshot page = TextPage(50);
  Put(page, 10, 20, "Hi", 0x8E);  // blinking yellow on black
  Put(page, 11, 20, "Still", 0x0E);
  rig.Frame(page, true);
  EXPECT_EQ(rig.terminal.At(10, 20).glyph, U'H');

  rig.Frame(page, false);
  // Only the two cells of "Hi" have bit 7 set. In the off phase they become spaces with the
  // foreground equal to the background, while "Still" is left alone.
  EXPECT_EQ(rig.terminal.cellsWritten, 2);
  EXPECT_EQ(rig.terminal.At(10, 20).glyph, U' ');
  EXPECT_EQ(rig.terminal.At(10, 20).foreground, rig.terminal.At(10, 20).background);
  EXPECT_EQ(rig.terminal.At(11, 20).glyph, U'S');

  rig.Frame(page, true);
  EXPECT_EQ(rig.terminal.cellsWritten, 2);
  rig.ExpectShows(50);
}

TEST(CellPainter, GlyphsAreCodePage437AsUnicode) {
  PainterRig rig;
  DisplaySnapshot page = TextPage(50);
  // Built from a list of characters, the string keeps its final zero byte; a plain literal would
  // end there and the last code would not be put.
  const std::string codes = {'\x01', '\xB3', '\xC4', '\xDB', '\xFA', '\x00'};
  Put(page, 2, 0, codes, 0x07);
  rig.Frame(page);
  const char32_t expected[] = {U'\u263A', U'\u2502', U'\u2500', U'\u2588', U'\u00B7', U' '};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rig.terminal.At(2, i).glyph, expected[i]) << i;
}

TEST(CellPainter, CursorFollowsTheBiosShapeAndPosition) {
  PainterRig rig;
  DisplaySnapshot page = TextPage(50);
  rig.Frame(page);
  EXPECT_FALSE(rig.terminal.cursorVisible) << "start bit 5 hides it";

  page.state.cursorStart = 6;
  page.state.cursorEnd = 7;
  page.state.cursorRow = 4;
  page.state.cursorColumn = 9;
  rig.Frame(page);
  EXPECT_TRUE(rig.terminal.cursorVisible);
  EXPECT_EQ(rig.terminal.cursorStyle, 3) << "an underline";
  EXPECT_EQ(rig.terminal.row, 4);
  EXPECT_EQ(rig.terminal.column, 9);

  // A cell drawn elsewhere puts the terminal's cursor back where the BIOS has it.
  Put(page, 30, 30, "x", 0x07);
  rig.Frame(page);
  // Drawing the "x" left the terminal's cursor at column 31 of row 30, so these hold only if the
  // frame ends with a move back.
  EXPECT_EQ(rig.terminal.row, 4);
  EXPECT_EQ(rig.terminal.column, 9);

  page.state.cursorStart = 0;  // a block
  rig.Frame(page);
  EXPECT_EQ(rig.terminal.cursorStyle, 1);
  rig.Frame(page);
  EXPECT_EQ(rig.bytes, "");
}

TEST(CellPainter, NewRowCountOrForgetDrawsWhole) {
  PainterRig rig;
  rig.Frame(TextPage(25));
  // The pages are blank alike, and the one after Forget is the same as the one before it. A full
  // count of cells can therefore come only from a whole redraw, not from changed contents.
  rig.Frame(TextPage(50));
  EXPECT_EQ(rig.terminal.cellsWritten, 50 * kTextColumns);
  rig.painter.Forget();
  rig.Frame(TextPage(50));
  EXPECT_EQ(rig.terminal.cellsWritten, 50 * kTextColumns);
  rig.ExpectShows(50);
}

// The 320 x 200 picture becomes 80 x 50 cells of 4 x 4 pixels. The upper half block's foreground
// shows the top 4 x 2 pixels and its background the bottom 4 x 2.
TEST(TerminalCells, Mode13hIsHalfBlocksOfAveragedPixels) {
  DisplaySnapshot picture;
  picture.state.mode = kGraphicsMode;
  picture.graphics.assign(size_t(kGraphicsWidth) * kGraphicsHeight, 0);
  picture.dac.assign(768, 0);
  // The DAC's levels go from 0 to 63, and 63 must come out as 255.
  picture.dac[1 * 3 + 0] = 63;  // entry 1 full red
  picture.dac[2 * 3 + 2] = 63;  // entry 2 full blue
  // The top half of cell (row 0, column 1): x 4..7, y 0..1, half red, half black.
  for (int x = 4; x < 8; ++x) picture.graphics[size_t(x)] = 1;
  // Its bottom half: y 2..3, all blue.
  for (int y = 2; y < 4; ++y)
    for (int x = 4; x < 8; ++x) picture.graphics[size_t(y) * kGraphicsWidth + x] = 2;
  std::vector<TerminalCell> cells;
  ASSERT_EQ(TerminalCellsOf(picture, true, cells), 50);
  ASSERT_EQ(cells.size(), size_t(50 * kTextColumns));
  EXPECT_EQ(cells[1].glyph, kUpperHalfBlock);
  // Four of the eight top pixels are red: 255 x 4 / 8 is 127.5, rounded up to 0x80. All eight
  // bottom pixels are blue, so that half stays at full blue.
  EXPECT_EQ(cells[1].foreground, 0x800000u);
  EXPECT_EQ(cells[1].background, 0x0000FFu);
  // The cells on either side stay black, so the averages take in no pixel of a neighbour.
  EXPECT_EQ(cells[0].foreground, 0u);
  EXPECT_EQ(cells[2].foreground, 0u);
}

}  // namespace
}  // namespace pc
