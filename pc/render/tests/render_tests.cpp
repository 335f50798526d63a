#include <gtest/gtest.h>

#include <set>

#include "pc/render/renderer.h"

namespace pc {
namespace {

// A display of its own: memory, DAC and BIOS, in text mode 3 with 25 or 50 rows.
class Display : public ::testing::Test {
 protected:
  void SetUp() override { video.SetMode(kTextMode); }

  void Use50Rows() { video.LoadFont8x8(); }
  void Put(int row, int column, uint8_t character, uint8_t attribute) {
    uint8_t* cell = video.TextPage() + (row * kTextColumns + column) * 2;
    cell[0] = character;
    cell[1] = attribute;
  }
  const Frame& Draw(bool blinkOn = true) {
    Render(TakeSnapshot(video), blinkOn, frame);
    return frame;
  }
  int CellHeight() const { return video.State().rows == 50 ? 8 : 16; }
  uint32_t Pixel(int row, int column, int x, int line) const {
    return frame.pixels[size_t(row * CellHeight() + line) * frame.width + column * 8 + x];
  }
  // The lit pixels of one cell as rows of bits, bit 7 the leftmost pixel.
  std::vector<uint8_t> Lit(int row, int column, uint32_t foreground) const {
    std::vector<uint8_t> lines;
    for (int line = 0; line < CellHeight(); ++line) {
      uint8_t bits = 0;
      for (int x = 0; x < 8; ++x) {
        if (Pixel(row, column, x, line) == foreground) bits |= 0x80 >> x;
      }
      lines.push_back(bits);
    }
    return lines;
  }
  void UseBothFonts(const std::function<void()>& check) {
    {
      SCOPED_TRACE("25 rows of 8x16");
      check();
    }
    Use50Rows();
    {
      SCOPED_TRACE("50 rows of 8x8");
      check();
    }
  }

  Memory memory;
  Vga vga;
  VideoBios video{memory, vga};
  Frame frame;
};

constexpr uint32_t kWhite = 0xFFFFFF, kGrey = 0xAAAAAA, kBlack = 0x000000, kRed = 0xAA0000;

TEST_F(Display, TextFramesAre640By400InBothFonts) {
  UseBothFonts([&] {
    Draw();
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 400);
  });
}

TEST_F(Display, BlockGlyphsFillTheirShareOfTheCell) {
  UseBothFonts([&] {
    Put(1, 10, 0xDB, 0x0F);  // full block
    Put(1, 11, 0xDC, 0x0F);  // lower half block
    Put(1, 12, 0xDF, 0x0F);  // upper half block
    Draw();
    const int h = CellHeight();
    for (uint8_t bits : Lit(1, 10, kWhite)) EXPECT_EQ(bits, 0xFF);
    // The halves come from the font as drawn (the 8x16 set splits 7 over 9 lines): each is a
    // band from its own edge to within a line of the middle, and together they tile the cell.
    std::vector<uint8_t> lower = Lit(1, 11, kWhite), upper = Lit(1, 12, kWhite);
    for (int line = 0; line < h; ++line) {
      SCOPED_TRACE(testing::Message() << "scan line " << line);
      EXPECT_TRUE(lower[line] == 0x00 || lower[line] == 0xFF);
      EXPECT_EQ(upper[line], uint8_t(~lower[line]));
      if (line < h / 2 - 1) {
        EXPECT_EQ(lower[line], 0x00);
      }
      if (line >= h / 2) {
        EXPECT_EQ(lower[line], 0xFF);
      }
      if (line > 0 && lower[line - 1] == 0xFF) {
        EXPECT_EQ(lower[line], 0xFF);
      }
    }
  });
}

TEST_F(Display, DoubleFrameGlyphsJoinTheirNeighbours) {
  UseBothFonts([&] {
    // ╔══ over ║ : the corner's lines must reach the cell edges where the next glyph goes on.
    Put(2, 20, 0xC9, 0x0F);
    Put(2, 21, 0xCD, 0x0F);
    Put(3, 20, 0xBA, 0x0F);
    Draw();
    const int h = CellHeight();
    std::vector<uint8_t> horizontal = Lit(2, 21, kWhite);
    std::vector<uint8_t> corner = Lit(2, 20, kWhite);
    std::vector<uint8_t> vertical = Lit(3, 20, kWhite);

    // ═: two separate lines, each across the whole width, nothing else.
    int lines = 0;
    for (int line = 0; line < h; ++line) {
      EXPECT_TRUE(horizontal[line] == 0x00 || horizontal[line] == 0xFF) << "scan line " << line;
      if (horizontal[line] == 0xFF && (line == 0 || horizontal[line - 1] == 0x00)) ++lines;
    }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(horizontal[0], 0x00);
    EXPECT_EQ(horizontal[h - 1], 0x00);

    // ╔: on the lines of ═ it reaches the right edge, never the left one; its verticals reach
    // the bottom edge in the same columns as ║ below, and it is empty above the lines.
    for (int line = 0; line < h; ++line) {
      if (horizontal[line] == 0xFF) {
        EXPECT_TRUE(corner[line] & 0x01) << "scan line " << line;
      }
      EXPECT_FALSE(corner[line] & 0x80) << "scan line " << line;
    }
    EXPECT_EQ(corner[0], 0x00);
    EXPECT_NE(corner[h - 1], 0x00);
    EXPECT_EQ(corner[h - 1], vertical[0]);
    for (uint8_t bits : vertical) EXPECT_EQ(bits, vertical[0]);
  });
}

TEST_F(Display, AttributeGivesForegroundAndBackground) {
  struct Case {
    uint8_t attribute;
    uint32_t foreground, background;
  };
  const Case cases[] = {
      {0x1E, 0xFFFF55, 0x0000AA},  // yellow on blue
      {0x4F, 0xFFFFFF, 0xAA0000},  // the title bar: bright white on red
      {0x08, 0x555555, 0x000000},  // the shadow colour
      {0x76, 0xAA5500, 0xAAAAAA},  // brown (not dark yellow) on grey
      {0x3D, 0xFF55FF, 0x00AAAA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attribute 0x" << std::hex << int(c.attribute));
    Put(5, 7, 'A', c.attribute);
    Draw();
    std::set<uint32_t> colours;
    for (int line = 0; line < 16; ++line) {
      for (int x = 0; x < 8; ++x) colours.insert(Pixel(5, 7, x, line));
    }
    EXPECT_EQ(colours, (std::set<uint32_t>{c.foreground, c.background}));
  }
}

TEST_F(Display, BlinkingCellHidesItsForegroundInTheOffPhase) {
  UseBothFonts([&] {
    Put(4, 30, 0xDB, 0xCF);  // blinking bright white on red: bit 7 is not a bright background
    Put(4, 31, 0xDB, 0x4F);  // the same without blink
    Put(4, 32, ' ', 0xF0);   // blinking: background grey from bits 4-6, never bright white
    Draw(true);
    for (uint8_t bits : Lit(4, 30, kWhite)) EXPECT_EQ(bits, 0xFF);
    for (uint8_t bits : Lit(4, 32, kGrey)) EXPECT_EQ(bits, 0xFF);
    Draw(false);
    for (uint8_t bits : Lit(4, 30, kRed)) EXPECT_EQ(bits, 0xFF);
    for (uint8_t bits : Lit(4, 31, kWhite)) EXPECT_EQ(bits, 0xFF);
    for (uint8_t bits : Lit(4, 32, kGrey)) EXPECT_EQ(bits, 0xFF);
  });
}

TEST_F(Display, CursorShapeScalesToTheCell) {
  struct Case {
    uint8_t start, end;
    bool blinkOn;
    int firstEighth, lastEighth;  // -1: no cursor
  };
  const Case cases[] = {
      {0x06, 0x07, true, 6, 7},                                 // the BIOS underline
      {0x00, 0x1F, true, 0, 7},                                 // the toolkit's full block
      {0x02, 0x04, true, 2, 4},    {0x20, 0x1F, true, -1, -1},  // bit 5 hides it
      {0x07, 0x06, true, -1, -1},                               // start after end hides it
      {0x00, 0x1F, false, -1, -1},                              // blinking, off phase
  };
  UseBothFonts([&] {
    const int h = CellHeight();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "shape " << int(c.start) << ".." << int(c.end)
                                      << (c.blinkOn ? " on" : " off"));
      video.SetCursorShape(c.start, c.end);
      video.SetCursorPosition(3, 5);
      Put(3, 5, ' ', 0x1E);
      Draw(c.blinkOn);
      std::vector<uint8_t> lit = Lit(3, 5, 0xFFFF55);
      for (int line = 0; line < h; ++line) {
        int eighth = line * 8 / h;
        bool expected = c.firstEighth >= 0 && eighth >= c.firstEighth && eighth <= c.lastEighth;
        EXPECT_EQ(lit[line], expected ? 0xFF : 0x00) << "scan line " << line;
      }
      // Only the cell under the cursor changes.
      for (uint8_t bits : Lit(3, 6, kGrey)) EXPECT_EQ(bits, 0x00);
    }
  });
}

TEST_F(Display, CursorOutsideTheRowsIsNotDrawn) {
  video.SetCursorShape(0x00, 0x1F);
  video.SetCursorPosition(30, 0);  // below 25 rows
  Put(24, 0, ' ', 0x07);
  Draw();
  for (uint32_t pixel : frame.pixels) ASSERT_EQ(pixel, kBlack);
}

TEST_F(Display, Mode13hGoesThroughTheDac) {
  video.SetMode(kGraphicsMode);
  vga.Out(Vga::kDacWriteIndexPort, 5);
  for (uint8_t component : {63, 32, 1}) vga.Out(Vga::kDacDataPort, component);
  vga.Out(Vga::kDacWriteIndexPort, 6);
  for (uint8_t component : {0, 21, 42}) vga.Out(Vga::kDacDataPort, component);
  uint8_t* pixels = video.GraphicsFrame();
  pixels[0] = 5;
  pixels[199 * 320 + 319] = 6;
  pixels[100 * 320 + 1] = 5;
  Draw();
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  // (v << 2) | (v >> 4): 63 -> 255, 32 -> 130, 1 -> 4, 21 -> 85, 42 -> 170.
  EXPECT_EQ(frame.pixels[0], 0xFF8204u);
  EXPECT_EQ(frame.pixels[100 * 320 + 1], 0xFF8204u);
  EXPECT_EQ(frame.pixels[199 * 320 + 319], 0x0055AAu);
  EXPECT_EQ(frame.pixels[1], 0u);  // entry 0, black after the mode set
}

TEST_F(Display, RedrawingSomeRowsLeavesTheOthersAsTheyWere) {
  UseBothFonts([&] {
    for (int row = 0; row < video.State().rows; ++row) Put(row, 5, 'A' + row % 26, 0x1E);
    video.SetCursorPosition(3, 5);
    Frame before = Draw();
    // Rows 3 and 7 change, the cursor goes from row 3 to row 7 as a block; rows 3 and 9 are
    // drawn again, row 7 (cursor and all) is not.
    Put(3, 5, 'x', 0x4F);
    Put(7, 79, 0xDB, 0x02);
    video.SetCursorShape(0, 7);
    video.SetCursorPosition(7, 0);
    Frame after = Draw();
    std::vector<bool> rows(size_t(video.State().rows));
    rows[3] = rows[9] = true;
    Frame redrawn = before;
    RenderTextRows(TakeSnapshot(video), true, rows, redrawn);
    ASSERT_EQ(redrawn.pixels.size(), after.pixels.size());
    for (int row = 0; row < video.State().rows; ++row) {
      const Frame& expected = rows[size_t(row)] ? after : before;
      for (int line = row * CellHeight(); line < (row + 1) * CellHeight(); ++line) {
        for (int x = 0; x < 640; ++x) {
          ASSERT_EQ(redrawn.pixels[size_t(line) * 640 + x], expected.pixels[size_t(line) * 640 + x])
              << "row " << row << " pixel " << x << "," << line;
        }
      }
    }
    // A frame of another screen is drawn whole.
    Frame graphics;
    graphics.width = 320, graphics.height = 200, graphics.pixels.assign(320 * 200, 0);
    RenderTextRows(TakeSnapshot(video), true, rows, graphics);
    EXPECT_EQ(graphics.pixels, after.pixels);
  });
}

TEST_F(Display, SnapshotIsACopy) {
  Put(0, 0, 0xDB, 0x0F);
  DisplaySnapshot snapshot = TakeSnapshot(video);
  Put(0, 0, ' ', 0x07);  // the program goes on drawing after the copy
  Render(snapshot, true, frame);
  EXPECT_EQ(Pixel(0, 0, 0, 0), kWhite);
}

}  // namespace
}  // namespace pc
