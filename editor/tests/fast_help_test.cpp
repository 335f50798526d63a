// The fast-help windows: their place, their pages and the key that closes them.
#include "editor/dialogs/fast_help.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "key_steps.h"

namespace editor {
namespace {

using testing::AttrAt;
using testing::CharAt;
using testing::Row;

// The interior of the help window: columns 17 to 64, rows 22 to 40.
std::string HelpLine(const pc::Machine& m, int line) {
  return Row(m, 22 + line, 17, 48);
}

std::string Padded(const std::string& text) {
  std::string line = text;
  line.resize(48, ' ');
  return line;
}

struct PageCase {
  const char* name;
  HelpScreen screen;
  int page;  // 0 or, for the pattern editor, 1
  std::string firstKey;
  std::string lastKey;
  int keys;  // lines after the heading's empty line
  friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
};

class FastHelpPageTest : public ::testing::TestWithParam<PageCase> {};

// Every page: the heading, an empty line, one line per key, nothing below, all bright white
// inside a double frame.
TEST_P(FastHelpPageTest, ShowsItsKeysUnderTheHeading) {
  const PageCase& c = GetParam();
  testing::PanelRig rig;
  for (int page = 0; page < c.page; ++page) rig.steps.Key(testing::kEnter);
  rig.steps.Then(
      [&](pc::Machine& m) {
        EXPECT_EQ(HelpLine(m, 0), Padded(" FASTHELP!"));
        EXPECT_EQ(HelpLine(m, 1), Padded(""));
        EXPECT_EQ(HelpLine(m, 2), Padded(c.firstKey));
        EXPECT_EQ(HelpLine(m, 1 + c.keys), Padded(c.lastKey));
        for (int line = 2 + c.keys; line < 19; ++line) {
          EXPECT_EQ(HelpLine(m, line), Padded("")) << line;
        }
        for (int y = 21; y <= 41; ++y) {
          for (int x = 16; x <= 65; ++x) ASSERT_EQ(AttrAt(m, x, y), 0x0F) << x << "," << y;
        }
        EXPECT_EQ(CharAt(m, 16, 21), 0xC9);
        EXPECT_EQ(CharAt(m, 65, 41), 0xBC);
      },
      testing::kEnter);
  int pages = c.screen == HelpScreen::Pattern ? 2 : 1;
  for (int page = c.page + 1; page < pages; ++page) rig.steps.Key(testing::kEnter);
  FastHelp(rig.editor, c.screen);
  EXPECT_TRUE(rig.steps.Done());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FastHelpPageTest,
    ::testing::Values(PageCase{"Structure", HelpScreen::Structure, 0,
                               " INS        to Insert a Pattern",
                               " PGup/dn    to Do the usual things...", 16},
                      PageCase{"PatternFirst", HelpScreen::Pattern, 0, " \"AWSEDF..\" to Put Note",
                               " PGup/dn    to Do the usual things...", 16},
                      PageCase{"PatternSecond", HelpScreen::Pattern, 1,
                               " \"`\"        to Enter Mixer", " Ctrl+F3    to Paste Pattern", 11},
                      PageCase{"Settings", HelpScreen::Settings, 0,
                               " Sh+L/R     to Move between Patterns",
                               " PGup/dn    to Do the usual things...", 13}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// Lines whose key labels carry quotation marks or a backslash of their own.
TEST(FastHelp, QuotedKeyLabelsKeepTheirMarks) {
  testing::PanelRig rig;
  rig.steps.Then(
      [](pc::Machine& m) {
        EXPECT_EQ(HelpLine(m, 3), Padded(" \"\\\"        to Put Star (new midichannel)"));
        EXPECT_EQ(HelpLine(m, 4), Padded(" \"`\"        to Enter Mixer"));
        EXPECT_EQ(HelpLine(m, 9), Padded(" \"+\",\"-\"    to Modify value"));
      },
      testing::kEsc);
  FastHelp(rig.editor, HelpScreen::Settings);
}

// One key closes the one-page windows, the second key the pattern editor's; the screen beneath
// comes back whole, and the timer tick stays on all the while.
TEST(FastHelp, ClosesAfterItsLastPageAndRestoresTheScreen) {
  for (HelpScreen screen : {HelpScreen::Structure, HelpScreen::Pattern, HelpScreen::Settings}) {
    testing::PanelRig rig;
    ASSERT_EQ(rig.editor.stage, StartupStage::SongReady);
    const pc::InterruptHandler tick = rig.machine.vectors.Get(8);
    testing::FillBackground(rig.machine);
    const std::string before = testing::Page(rig.machine);
    int pages = screen == HelpScreen::Pattern ? 2 : 1;
    for (int page = 0; page < pages; ++page) {
      rig.steps.Then(
          [&](pc::Machine& m) {
            EXPECT_EQ(m.vectors.Get(8), tick);
            EXPECT_EQ(HelpLine(m, 0), Padded(" FASTHELP!"));
          },
          pc::BiosKey{'x', 0x2D});
    }
    FastHelp(rig.editor, screen);
    EXPECT_TRUE(rig.steps.Done());
    EXPECT_EQ(testing::Page(rig.machine), before) << int(screen);
    EXPECT_EQ(rig.editor.toolkit.Windows().depth, 0);
  }
}

}  // namespace
}  // namespace editor
