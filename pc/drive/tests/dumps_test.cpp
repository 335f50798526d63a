/*
 * Compares the dump functions' output with exact strings, which fixes spacing, hex case and line
 * ends together. Page supplies two rows of known cells, and Lines cuts a dump into rows while
 * checking that the last one is ended. The MIDI log is written out by hand.
 */
#include "pc/drive/dumps.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace pc {
namespace {

// A two-row page: row 0 holds a few telling codes, row 1 is all 0xDB blocks in colour.
struct Page {
  std::array<uint8_t, 2 * 80 * 2> cells{};
  Page() {
    const uint8_t row0[] = {0x00, 'A', 0x01, 0xC9, 0xCD, 0xBB, 0x7F, 0xFF};
    // Eight special codes are followed by blanks, which leaves 80 - 8 = 72 trailing spaces for the
    // screen test to find.
    for (int x = 0; x < 80; ++x) {
      Set(x, 0, x < 8 ? row0[x] : ' ', x == 1 ? 0x4F : 0x07);
      // The attribute equals the column, so a dump that skips or swaps cells shows a wrong number.
      Set(x, 1, 0xDB, uint8_t(x));
    }
  }
  void Set(int x, int y, uint8_t c, uint8_t a) {
    cells[(y * 80 + x) * 2] = c;
    cells[(y * 80 + x) * 2 + 1] = a;
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "the last line is not ended";
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST(DumpsTest, ScreenShowsTheVgaGlyphsAsUtf8AndKeepsTrailingBlanks) {
  Page page;
  std::vector<std::string> lines = Lines(ScreenDump(page.cells.data(), 2));
  ASSERT_EQ(lines.size(), 2u);
  // NUL is shown blank; 0x01 is the smiley, not a control character; 0xFF is the no-break
  // space of the set.
  EXPECT_EQ(lines[0], " A☺╔═╗⌂\u00A0" + std::string(72, ' '));
  std::string blocks;
  // The block takes more than one byte in UTF-8, so the string constructor that repeats a single
  // char cannot build this row.
  for (int i = 0; i < 80; ++i) blocks += "█";
  EXPECT_EQ(lines[1], blocks);
}

TEST(DumpsTest, AttrsAndCellInUpperCaseHex) {
  Page page;
  std::vector<std::string> lines = Lines(AttrsDump(page.cells.data(), 2));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 160u);
  EXPECT_EQ(lines[0].substr(0, 6), "074F07");
  EXPECT_EQ(lines[1].substr(0, 8), "00010203");
  // At two digits a cell, offset 156 is column 78; the last two attributes are 78 and 79, or 4E
  // and 4F.
  EXPECT_EQ(lines[1].substr(156), "4E4F");
  EXPECT_EQ(CellDump(page.cells.data(), 1, 0), "cell 1 0: 41 4F\n");
  EXPECT_EQ(CellDump(page.cells.data(), 79, 1), "cell 79 1: DB 4F\n");
}

TEST(DumpsTest, MidiGroupsBytesByInterrupt) {
  EXPECT_EQ(MidiDump({}), "midi: none\n");
  std::vector<MidiLogEntry> log = {{0, 0xB0}, {0, 0x7B}, {0, 0x00}, {3, 0x90},
                                   {3, 0x3C}, {3, 0x68}, {12, 0xFE}};
  // Interrupts between 3 and 12 wrote nothing and get no line.
  EXPECT_EQ(MidiDump(log), "0: B0 7B 00\n3: 90 3C 68\n12: FE\n");
}

}  // namespace
}  // namespace pc
