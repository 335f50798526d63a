// Coloured text, frames, shadows and the window stack.
#include "ui/tests/test_support.h"

namespace ui::test {
namespace {

using ScreenTest = ToolkitTest;

// Draws on the text page and reads characters and attributes back cell by cell, mostly over a busy
// background so that a stray write shows. DrawFrame sets the print origin that PrintText starts
// from, while OpenWindow saves a rectangle that CloseWindow puts back, last opened first. Opening
// and drawing are separate calls, and a window must be opened before its frame is drawn or the
// frame itself would be saved. The same calls are tried in the Editor and Setup variants where
// these differ, in shadows and in key reading.
struct PrintCase {
  const char* name;
  std::string text;
  // Expected rows from the origin (10, 5), and each cell's attribute ('.' untouched).
  std::vector<std::string> rows;
  std::vector<std::string> attributes;  // hex digit of the attribute's low nibble per cell
  // How many carriage returns the text holds, since each moves the print origin down one row:
  // "a\r\rb" takes it from row 5 to row 7.
  int originRowsDown;
};

TEST_F(ScreenTest, PrintTextFollowsEscapesAndCarriageReturns) {
  // Some literals are split after the attribute byte, because a hex escape would otherwise swallow
  // a following letter such as "a" or "b" as another digit. The zero-attribute text is built with
  // its length, 7, so that the 0 does not cut it short; its "\n" is expected as a plain character.
  const PrintCase cases[] = {
      {"empty", "", {"...."}, {"...."}, 0},
      {"two lines", "ab\rcd", {"ab..", "cd.."}, {"77..", "77.."}, 1},
      {"escape takes no cell",
       "~\x4F"
       "ab",
       {"ab.."},
       {"FF.."},
       0},
      {"empty line", "a\r\rb", {"a.", "..", "b."}, {"7.", "..", "7."}, 2},
      // The attribute lasts across a carriage return; 0 after the escape is an attribute.
      {"attribute lasts",
       "~\x4F"
       "a\rb",
       {"a.", "b."},
       {"F.", "F."},
       1},
      {"zero attribute", std::string("a~\0b\r$\n", 7), {"ab", "$\n"}, {"70", "00"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the mode again wipes what the previous case printed. The snapshot is taken after
    // that, so the '.' cells are compared with the fresh page.
    machine.video.SetMode(pc::kTextMode);
    std::vector<uint8_t> before = Snapshot(machine);
    ui.SetPrintOrigin(CellOffset(10, 5));
    // No length is passed, so a 0 ends the text unless it directly follows the escape, where it is
    // taken as the attribute.
    ui.PrintText(c.text.c_str(), 0x07);
    for (size_t r = 0; r < c.rows.size(); ++r) {
      for (size_t i = 0; i < c.rows[r].size(); ++i) {
        int x = 10 + int(i), y = 5 + int(r);
        if (c.rows[r][i] == '.') {
          EXPECT_EQ(CharAt(machine, x, y), before[CellOffset(x, y)]) << r << "," << i;
          EXPECT_EQ(AttrAt(machine, x, y), before[CellOffset(x, y) + 1]) << r << "," << i;
          continue;
        }
        EXPECT_EQ(CharAt(machine, x, y), uint8_t(c.rows[r][i])) << r << "," << i;
        // The table has one hex digit per cell, so only the foreground half is compared: 0x4F
        // appears there as F.
        EXPECT_EQ(AttrAt(machine, x, y) & 0x0F,
                  std::stoi(std::string(1, c.attributes[r][i]), nullptr, 16))
            << r << "," << i;
      }
    }
    EXPECT_EQ(ui.PrintOrigin(), CellOffset(10, 5 + c.originRowsDown));
  }
}

TEST_F(ScreenTest, SecondPrintWithoutCarriageReturnOverwritesTheFirst) {
  ui.SetPrintOrigin(CellOffset(3, 3));
  ui.PrintText(
      "~\x1F"
      "abc",
      0);
  // The first text had no carriage return, so the origin is still (3, 3) and "xy" lands on "ab".
  // The "c" keeps 0x1F, while the new text starts in its own argument's attribute and not in the
  // one the earlier escape set.
  ui.PrintText("xy", 0x20);
  EXPECT_EQ(TextAt(machine, 3, 3, 3), "xyc");
  EXPECT_EQ(AttrAt(machine, 3, 3), 0x20);
  EXPECT_EQ(AttrAt(machine, 5, 3), 0x1F);
}

// The code page 437 line characters of a style: 0 is single, 1 is double, 2 has double sides with
// single top and bottom, and 3 the reverse.
struct FrameCase {
  int style;
  uint8_t topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};

TEST_F(ScreenTest, FramesOfAllFourStyles) {
  const FrameCase cases[] = {
      {0, 0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},
      {1, 0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC},
      {2, 0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD},
      {3, 0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    FillBusyScreen(machine);
    // Width and height count the interior. The right border is therefore at 16 + 48 + 1 = 65 and
    // the bottom one at 21 + 19 + 1 = 41.
    ui.DrawFrame(16, 21, 48, 19, c.style, 0x1E);
    EXPECT_EQ(CharAt(machine, 16, 21), c.topLeft);
    EXPECT_EQ(CharAt(machine, 65, 21), c.topRight);
    EXPECT_EQ(CharAt(machine, 16, 41), c.bottomLeft);
    EXPECT_EQ(CharAt(machine, 65, 41), c.bottomRight);
    EXPECT_EQ(CharAt(machine, 40, 21), c.horizontal);
    EXPECT_EQ(CharAt(machine, 64, 41), c.horizontal);
    EXPECT_EQ(CharAt(machine, 16, 22), c.vertical);
    EXPECT_EQ(CharAt(machine, 65, 40), c.vertical);
    EXPECT_EQ(TextAt(machine, 17, 22, 48), std::string(48, ' '));
    EXPECT_EQ(TextAt(machine, 17, 40, 48), std::string(48, ' '));
    for (int y = 21; y <= 41; ++y) {
      for (int x = 16; x <= 65; ++x) ASSERT_EQ(AttrAt(machine, x, y), 0x1E) << x << "," << y;
    }
    // Just outside the border nothing changed.
    EXPECT_NE(CharAt(machine, 66, 21), c.topRight);
    EXPECT_NE(AttrAt(machine, 16, 42), 0x1E);
    // The frame leaves the origin at its first interior cell, so a caller can print into the box
    // without setting a position.
    EXPECT_EQ(ui.PrintOrigin(), CellOffset(17, 22));
  }
}

class ShadowTest : public ToolkitTest {
 protected:
  ShadowTest() : ToolkitTest(ToolkitVariant::Setup) {}
};

TEST_F(ShadowTest, SetupBoxesDimTheColumnRightAndTheRowBelow) {
  FillBusyScreen(machine);
  std::vector<uint8_t> before = Snapshot(machine);
  ui.DrawFrame(28, 7, 21, 4, 0, 0x1F);
  // The loops go beyond the shadow on all sides, so a shadow that is too long or too wide fails as
  // well.
  for (int y = 6; y <= 14; ++y) {
    for (int x = 27; x <= 53; ++x) {
      bool frame = x >= 28 && x <= 50 && y >= 7 && y <= 12;
      // The frame ends at column 50 and row 12. The shadow is column 51 and row 13, each starting
      // one cell in from the frame's top or left edge; the two meet at (51, 13).
      bool shadow = (x == 51 && y >= 8 && y <= 13) || (y == 13 && x >= 29 && x <= 51);
      uint16_t at = CellOffset(x, y);
      if (frame) continue;
      // The shadow changes attributes only: the characters beneath stay readable.
      EXPECT_EQ(CharAt(machine, x, y), before[at]) << x << "," << y;
      EXPECT_EQ(AttrAt(machine, x, y), shadow ? kShadowAttribute : before[at + 1]) << x << "," << y;
    }
  }
  // This frame's right border is column 6, so (7, 3) is where its shadow would begin. The first
  // frame never reached it, so the old snapshot still applies.
  ui.DrawFrame(2, 2, 3, 1, 0, 0x1F, Shadow::None);
  EXPECT_EQ(AttrAt(machine, 7, 3), before[CellOffset(7, 3) + 1]);
}

TEST_F(ScreenTest, EditorDrawsNoShadowWhateverTheChoice) {
  FillBusyScreen(machine);
  std::vector<uint8_t> before = Snapshot(machine);
  ui.DrawFrame(28, 7, 21, 4, 0, 0x1F, Shadow::Drawn);
  // These two cells are in the shadow column and the shadow row that the same frame gets in the
  // Setup variant.
  EXPECT_EQ(AttrAt(machine, 51, 8), before[CellOffset(51, 8) + 1]);
  EXPECT_EQ(AttrAt(machine, 40, 13), before[CellOffset(40, 13) + 1]);
}

TEST_F(ScreenTest, ClosingNestedBoxesRestoresEachLayerExactly) {
  struct Box {
    int x, y, w, h;
  };
  // The boxes overlap, so a layer saved or restored out of turn would show. The last one's saved
  // width is 77 + 3 = 80 columns, the full row.
  const Box boxes[] = {{5, 3, 30, 10}, {20, 8, 40, 6}, {0, 0, 77, 2}};
  FillBusyScreen(machine);
  std::vector<std::vector<uint8_t>> layers;
  for (const auto& b : boxes) {
    layers.push_back(Snapshot(machine));
    ui.OpenWindow(b.x, b.y, b.w, b.h);
    ui.DrawFrame(b.x, b.y, b.w, b.h, 1, 0x4F);
    ui.PrintText("~\x1Ehello\rworld", 0);
    // The shadow cells belong to the saved rectangle too.
    ui.PutCell(CellOffset(b.x + b.w + 2, b.y + b.h + 2), '#', 0x70);
  }
  EXPECT_EQ(ui.Windows().depth, 3);
  for (int i = 2; i >= 0; --i) {
    ui.CloseWindow();
    ASSERT_EQ(Snapshot(machine), layers[i]) << "after closing box " << i;
  }
  EXPECT_EQ(ui.Windows().depth, 0);
  EXPECT_TRUE(dos.blocks.empty()) << "every save area goes back to DOS";
}

TEST_F(ScreenTest, SaveAreaIsAskedForInParagraphs) {
  // W x H = 23 x 7 = 161 cells: floor(161 / 8) + 1 = 21 paragraphs hold its 322 bytes.
  ui.OpenWindow(28, 7, 20, 4);
  ASSERT_EQ(dos.blocks.size(), 1u);
  // A paragraph is 16 bytes, or 8 cells of two bytes. 20 paragraphs would hold 320 bytes, two
  // short; the extra one raises that to 336.
  EXPECT_EQ(dos.blocks.begin()->second, 21);
  ui.CloseWindow();
}

TEST_F(ScreenTest, SixteenthBoxIsIgnoredAndClosingTakesTheFifteenth) {
  FillBusyScreen(machine);
  std::vector<uint8_t> beforeFifteenth;
  for (int i = 0; i < kMaxWindows; ++i) {
    if (i == kMaxWindows - 1) beforeFifteenth = Snapshot(machine);
    ui.OpenWindow(i * 2, i, 10, 3);
    ui.DrawFrame(i * 2, i, 10, 3, 0, uint8_t(0x10 + i));
  }
  std::vector<uint8_t> withFifteen = Snapshot(machine);
  int allocations = dos.Count(0x48);
  ui.OpenWindow(50, 30, 10, 3);
  EXPECT_EQ(ui.Windows().depth, kMaxWindows);
  // The limit is tested before any memory is requested, so the ignored window leaves no block that
  // nobody would free.
  EXPECT_EQ(dos.Count(0x48), allocations);
  ui.DrawFrame(50, 30, 10, 3, 0, 0x70);
  ui.CloseWindow();  // removes the fifteenth box; the sixteenth frame stays on screen
  EXPECT_EQ(ui.Windows().depth, kMaxWindows - 1);
  std::vector<uint8_t> now = Snapshot(machine);
  // Stops above row 30, where the frame of the ignored sixteenth box begins and remains.
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 80; ++x) {
      uint16_t at = CellOffset(x, y);
      ASSERT_EQ(now[at], beforeFifteenth[at]) << x << "," << y;
      ASSERT_EQ(now[at + 1], beforeFifteenth[at + 1]) << x << "," << y;
    }
  }
  EXPECT_NE(now, withFifteen);
  EXPECT_EQ(CharAt(machine, 50, 30), 0xDA);
}

TEST_F(ScreenTest, ClosingWithNothingOpenChangesNothing) {
  FillBusyScreen(machine);
  std::vector<uint8_t> before = Snapshot(machine);
  ui.SetPrintOrigin(CellOffset(4, 4));
  // An unmatched close must be harmless: no depth below 0, no restore from an empty entry and no
  // call to DOS.
  ui.CloseWindow();
  EXPECT_EQ(Snapshot(machine), before);
  EXPECT_EQ(ui.Windows().depth, 0);
  EXPECT_EQ(ui.PrintOrigin(), CellOffset(4, 4));
  EXPECT_TRUE(dos.calls.empty());
}

TEST_F(ScreenTest, CursorShapesAndPosition) {
  ui.HideCursor();
  EXPECT_FALSE(machine.video.State().CursorVisible());
  ui.ShowBlockCursor();
  EXPECT_TRUE(machine.video.State().CursorVisible());
  EXPECT_EQ(machine.video.State().cursorStart, 0x00);
  EXPECT_EQ(machine.video.State().cursorEnd, 0x1F);
  // Row first, then column, the reverse of CellOffset's order.
  ui.SetCursorPos(24, 79);
  EXPECT_EQ(machine.video.State().cursorRow, 24);
  EXPECT_EQ(machine.video.State().cursorColumn, 79);
}

// Each case builds its own machine, because the variant is fixed when the toolkit is constructed
// and no queued key may carry over.
TEST(ReadKeyTest, StandardReadKnowsOnlyTheOldKeyboardsKeys) {
  struct Case {
    pc::BiosKey in;
    pc::BiosKey editor;
    pc::BiosKey setup;
  };
  const Case cases[] = {
      {{0xE0, 0x48}, {0xE0, 0x48}, {0x00, 0x48}},  // grey Up
      {{0x0D, 0xE0}, {0x0D, 0xE0}, {0x0D, 0x1C}},  // keypad Enter
      {{'/', 0xE0}, {'/', 0xE0}, {'/', 0x35}},     // keypad slash
      {{'a', 0x1E}, {'a', 0x1E}, {'a', 0x1E}},
  };
  for (const auto& c : cases) {
    for (ToolkitVariant variant : {ToolkitVariant::Editor, ToolkitVariant::Setup}) {
      pc::Machine machine;
      FakeDos dos;
      UiToolkit ui(machine, variant, &dos);
      // F11 only exists for the enhanced read: the standard read skips it.
      machine.keyboard.Push({0x00, 0x85});
      machine.keyboard.Push(c.in);
      pc::BiosKey expected = variant == ToolkitVariant::Editor ? c.editor : c.setup;
      // The enhanced read returns F11 first, and it has to be taken out before the case's key can
      // be read. In Setup the same read that skips F11 returns that key.
      if (variant == ToolkitVariant::Editor) {
        EXPECT_EQ(ui.ReadKey(), (pc::BiosKey{0x00, 0x85}));
      }
      // The casts make a failure print numbers; the key's bytes would otherwise come out as
      // characters.
      EXPECT_EQ(ui.ReadKey(), expected) << int(c.in.character) << "/" << int(c.in.scan);
    }
  }
}

}  // namespace
}  // namespace ui::test
