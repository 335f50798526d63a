/*
 * Checks, from two tables, which colour form is chosen for a terminal and which of the 256 palette
 * entries is taken for an RGB colour.
 */
#include "pc/term/terminal_colours.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(TerminalColours, ChosenFromColortermThenTerminfo) {
  struct Case {
    const char* colorterm;
    int terminfoColours;
    TerminalColours expected;
  };
  // An unknown COLORTERM such as "yes" decides nothing, and a count of 8 or -1 still gives the
  // palette.
  const Case cases[] = {
      {"truecolor", 256, TerminalColours::Direct}, {"24bit", -1, TerminalColours::Direct},
      {nullptr, 1 << 24, TerminalColours::Direct},  // xterm-direct
      {nullptr, 256, TerminalColours::Palette256}, {"", 8, TerminalColours::Palette256},
      {"yes", 256, TerminalColours::Palette256},   {nullptr, -1, TerminalColours::Palette256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalColoursFor(c.colorterm, c.terminfoColours), c.expected)
        << (c.colorterm ? c.colorterm : "(unset)") << " " << c.terminfoColours;
  }
}

TEST(TerminalColours, NearestPaletteEntryOfTheVgaColours) {
  struct Case {
    uint32_t rgb;
    int entry;
  };
  // The cube's levels are 0, 95, 135, 175, 215 and 255. For 0xAA0000, 170 is nearest to 175, level
  // 3, so the entry is 16 + 3 x 36 = 124.
  const Case cases[] = {
      {0x000000, 16},
      {0xFFFFFF, 231},
      {0xAA0000, 124},
      {0x0000AA, 19},
      {0xFFFF55, 227},
      {0xFF5555, 203},
      // The greys lie nearer the grey ramp than the cube.
      {0xAAAAAA, 248},
      {0x555555, 240},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(int(NearestPaletteEntry(c.rgb)), c.entry) << std::hex << c.rgb;
  }
}

}  // namespace
}  // namespace pc
