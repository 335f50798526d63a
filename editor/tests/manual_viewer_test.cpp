// The manual: its block, its pages as the viewer shows them, paging and the timer.
#include "editor/dialogs/manual_viewer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "editor/dialogs/manual_block.h"
#include "key_steps.h"
#include "player/player.h"

namespace editor {
namespace {

using testing::AttrAt;
using testing::CharAt;
using testing::kDown;
using testing::kEsc;
using testing::kPgDn;
using testing::kPgUp;
using testing::kUp;
using testing::Row;

// The viewer's box: frame columns 8 to 73, rows 4 to 45; interior 64 x 40 from (9, 5).
constexpr int kLeft = 8, kTop = 4, kRight = 73, kBottom = 45;

// The page number as the viewer shows it: "- n -" on the interior's second row.
int ShownPage(const pc::Machine& m) {
  std::string row = Row(m, 6, 9, 64);
  size_t first = row.find_first_not_of(' ');
  size_t last = row.find_last_not_of(' ');
  if (first == std::string::npos || row[first] != '-' || row[last] != '-') return 0;
  return std::stoi(row.substr(first + 2, last - first - 3));
}

TEST(ManualBlock, ATableOfElevenOffsetsEndedByZeroThenThePages) {
  const std::vector<uint8_t>& block = ManualBlock();
  ASSERT_GT(block.size(), 0x18u);
  EXPECT_EQ(ManualPageOffset(block, 0), 0x18);
  EXPECT_EQ(ManualPageOffset(block, 11), 0);
  for (int page = 0; page < 11; ++page) {
    uint16_t offset = ManualPageOffset(block, page);
    uint16_t end = page < 10 ? ManualPageOffset(block, page + 1) : uint16_t(block.size());
    ASSERT_LT(offset, end) << page;
    // Each page is one zero-terminated text: a 0 byte ends it, and only escapes carry others.
    EXPECT_EQ(block[end - 1u], 0) << page;
    for (uint16_t at = offset; at < end - 1u; ++at) {
      if (block[at] == '~') {
        ++at;
      } else {
        ASSERT_NE(block[at], 0) << page << " at " << at;
      }
    }
    // A blank in attribute 0 and a carriage return open every page.
    EXPECT_EQ(block[offset], ' ') << page;
    EXPECT_EQ(block[offset + 1u], '\r') << page;
  }
}

// Every page, as the viewer draws it: inside its frame, the page number centred in yellow,
// double-spaced, and only the manual's colours.
TEST(ManualViewer, EveryPageFitsItsWindowInTheManualsColours) {
  const std::set<uint8_t> colours = {0x0E, 0x0F, 0x0A, 0x0C, 0x07, 0x08, 0x02, 0x03, 0x0B};
  testing::PanelRig rig;
  testing::FillBackground(rig.machine);
  const std::string background = testing::Page(rig.machine);
  for (int page = 1; page <= 11; ++page) {
    rig.steps.Then(
        [&, page](pc::Machine& m) {
          SCOPED_TRACE("page " + std::to_string(page));
          const std::string now = testing::Page(m);
          for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 80; ++x) {
              bool box = x >= kLeft && x <= kRight && y >= kTop && y <= kBottom;
              size_t at = size_t(y * 80 + x) * 2;
              if (!box) {
                ASSERT_EQ(now.substr(at, 2), background.substr(at, 2)) << x << "," << y;
              } else if (x == kLeft || x == kRight || y == kTop || y == kBottom) {
                // The frame is whole: no line ran over it.
                uint8_t c = CharAt(m, x, y);
                bool corner = (x == kLeft || x == kRight) && (y == kTop || y == kBottom);
                uint8_t edge = x == kLeft || x == kRight ? 0xB3 : 0xC4;
                ASSERT_TRUE(corner ? c == 0xDA || c == 0xBF || c == 0xC0 || c == 0xD9 : c == edge)
                    << x << "," << y;
                ASSERT_EQ(AttrAt(m, x, y), 0x0F) << x << "," << y;
              } else if (x == 9 && y == 5) {
                EXPECT_EQ(AttrAt(m, x, y), 0x00);  // the invisible opening blank
              } else {
                ASSERT_EQ(colours.count(AttrAt(m, x, y)), 1u)
                    << x << "," << y << ": " << int(AttrAt(m, x, y));
              }
            }
          }
          // The page number: "- n -" centred in the 64 columns, in yellow.
          std::string label = "- " + std::to_string(page) + " -";
          int from = 9 + (64 - int(label.size())) / 2;
          EXPECT_EQ(Row(m, 6, from, int(label.size())), label);
          EXPECT_EQ(ShownPage(m), page);
          for (int x = from; x < from + int(label.size()); ++x) EXPECT_EQ(AttrAt(m, x, 6), 0x0E);
          // Double-spaced: no two rows in a row carry text, and two empty rows follow the
          // page number.
          auto written = [&](int y) { return Row(m, y, 9, 64) != std::string(64, ' '); };
          EXPECT_FALSE(written(7) || written(8));
          EXPECT_TRUE(written(9));
          int lines = 0;
          for (int y = 6; y <= 44; ++y) {
            if (!written(y)) continue;
            ++lines;
            EXPECT_FALSE(written(y + 1) && y + 1 <= 44) << "rows " << y << " and " << y + 1;
          }
          EXPECT_GE(lines, 10) << "a page of the manual says something";
        },
        kPgDn);
  }
  rig.steps.Key(kEsc);
  ManualViewer(rig.editor);
  EXPECT_TRUE(rig.steps.Done());
  EXPECT_EQ(testing::Page(rig.machine), background);
}

struct TurnCase {
  const char* name;
  uint8_t startPage;  // index
  pc::BiosKey key;
  int shown;  // page number after the key
  friend void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }
};

class ManualTurnTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(ManualTurnTest, TurnsByScanCode) {
  const TurnCase& c = GetParam();
  testing::PanelRig rig;
  rig.editor.manual.page = c.startPage;
  rig.steps.Then([&](pc::Machine& m) { EXPECT_EQ(ShownPage(m), c.startPage + 1); }, c.key);
  rig.steps.Then([&](pc::Machine& m) { EXPECT_EQ(ShownPage(m), c.shown); }, kEsc);
  ManualViewer(rig.editor);
  EXPECT_TRUE(rig.steps.Done());
  EXPECT_EQ(rig.editor.manual.page, c.shown - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ManualTurnTest,
    ::testing::Values(
        TurnCase{"DownFromTheFirst", 0, kDown, 2}, TurnCase{"PgDnFromTheFirst", 0, kPgDn, 2},
        TurnCase{"UpFromTheSecond", 1, kUp, 1}, TurnCase{"PgUpFromTheSecond", 1, kPgUp, 1},
        TurnCase{"UpOnTheFirstStays", 0, kUp, 1}, TurnCase{"PgUpOnTheFirstStays", 0, kPgUp, 1},
        TurnCase{"DownOnTheLastStays", 10, kDown, 11},
        TurnCase{"PgDnOnTheLastStays", 10, kPgDn, 11}, TurnCase{"DownToTheLast", 9, kDown, 11},
        // The keypad with Num Lock on: a digit, but the cursor keys' scan codes.
        TurnCase{"KeypadEight", 4, {'8', 0x48}, 4}, TurnCase{"KeypadNine", 4, {'9', 0x49}, 4},
        TurnCase{"KeypadTwo", 4, {'2', 0x50}, 6}, TurnCase{"KeypadThree", 4, {'3', 0x51}, 6},
        // The grey keys of the enhanced keyboard.
        TurnCase{"GreyDown", 4, {0xE0, 0x50}, 6}, TurnCase{"Enter", 4, {0x0D, 0x1C}, 5},
        TurnCase{"Left", 4, {0, 0x4B}, 5}, TurnCase{"Home", 4, {0, 0x47}, 5},
        TurnCase{"LetterX", 4, {'x', 0x2D}, 5}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST(ManualViewer, ReopensOnThePageLastShown) {
  testing::PanelRig rig;
  for (int i = 0; i < 4; ++i) rig.steps.Key(kPgDn);
  rig.steps.Then([](pc::Machine& m) { EXPECT_EQ(ShownPage(m), 5); }, kEsc);
  ManualViewer(rig.editor);
  rig.steps.Then([](pc::Machine& m) { EXPECT_EQ(ShownPage(m), 5); }, kEsc);
  ManualViewer(rig.editor);
  EXPECT_TRUE(rig.steps.Done());
}

// While the manual is open the timer runs at the BIOS clock's rate through the BIOS clock's
// handler; the music stops, and stays stopped after Esc, when the editor's tick is back.
TEST(ManualViewer, TheTimerTickIsOffWhileItIsOpen) {
  testing::PanelRig rig;
  ASSERT_EQ(rig.editor.stage, StartupStage::SongReady);
  const pc::InterruptHandler biosClock = rig.editor.timer.previousTimerHandler;
  const pc::InterruptHandler tick = rig.machine.vectors.Get(8);
  ASSERT_NE(tick, biosClock);
  rig.editor.player.playing = player::kPlaying;
  rig.steps.Then(
      [&](pc::Machine& m) {
        EXPECT_EQ(m.vectors.Get(8), biosClock);
        EXPECT_EQ(m.pit.Divisor(), 65536u);
        EXPECT_EQ(rig.editor.player.playing, 0);
        // An interrupt now reaches only the BIOS clock: the page stays as it is.
        const std::string page = testing::Page(m);
        uint32_t ticks = m.BiosTicks();
        m.FireTimerInterrupt();
        EXPECT_EQ(m.BiosTicks(), ticks + 1);
        EXPECT_EQ(testing::Page(m), page);
      },
      kEsc);
  ManualViewer(rig.editor);
  EXPECT_EQ(rig.machine.vectors.Get(8), tick);
  EXPECT_EQ(rig.machine.pit.Divisor(), 0x8000u);
  EXPECT_EQ(rig.editor.player.playing, 0);
}

}  // namespace
}  // namespace editor
