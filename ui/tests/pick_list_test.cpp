// PickList: the bar, scrolling, paging, cancel and the box's size.
#include "ui/tests/test_support.h"

namespace ui::test {
namespace {

constexpr int kX = 10, kY = 4;
constexpr uint8_t kListAttr = 0x70, kItemAttr = 0x71, kBarAttr = 0x1F;

// " Item 00 " .. as an item list ended by 0xFF.
std::string Items(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    char item[32];
    std::snprintf(item, sizeof item, " Item %02d ", i);
    list += item;
    list += '\0';
  }
  return list + '\xFF';
}

// What the open list showed when it waited for its last key.
struct Shown {
  int firstItem = -1;  // index on the first row
  int barRow = -1;     // the row whose cells carry the bar attribute
  int rows = 0;        // interior rows up to the bottom border
};

Shown ReadList(const pc::Machine& machine) {
  Shown shown;
  for (int y = kY + 1; CharAt(machine, kX, y) == 0xB3; ++y) {
    if (shown.rows == 0) shown.firstItem = std::stoi(TextAt(machine, kX + 7, y, 2));
    if (AttrAt(machine, kX + 1, y) == kBarAttr) shown.barRow = shown.rows;
    ++shown.rows;
  }
  return shown;
}

using PickListTest = ToolkitTest;

// The list at the tests' place and in their attributes.
PickListParams List(const std::string& items, int maxRows, int bar = 0, int first = 0) {
  return {.x = kX,
          .y = kY,
          .listAttribute = kListAttr,
          .itemAttribute = kItemAttr,
          .barAttribute = kBarAttr,
          .maxRows = maxRows,
          .items = items.c_str(),
          .initialBarRow = bar,
          .initialFirstItem = first};
}

TEST_F(PickListTest, MovingScrollingAndPaging) {
  struct Case {
    const char* name;
    int count, maxRows, bar, first;
    std::vector<pc::BiosKey> keys;
    Shown shown;  // before Enter
    uint8_t result;
  };
  std::vector<pc::BiosKey> tenDowns(10, kDown);
  const Case cases[] = {
      {"short list: no scrolling",
       8,
       10,
       0,
       0,
       {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown},
       {0, 7, 8},
       7},
      {"end of a short list", 8, 10, 0, 0, {kEnd}, {0, 7, 8}, 7},
      {"ten downs scroll once", 16, 10, 0, 0, tenDowns, {1, 9, 10}, 10},
      {"page down stops at the end", 16, 10, 0, 0, {kPgDn}, {6, 9, 10}, 15},
      {"page up stops at the top", 16, 10, 0, 0, {kPgDn, kPgUp}, {0, 0, 10}, 0},
      {"page down from the middle", 16, 10, 3, 2, {kPgDn}, {6, 9, 10}, 15},
      {"up at the top does not wrap", 16, 10, 0, 0, {kUp}, {0, 0, 10}, 0},
      {"up scrolls back", 16, 10, 0, 4, {kUp}, {3, 0, 10}, 3},
      {"end and home", 16, 10, 2, 1, {kEnd, kHome}, {0, 0, 10}, 0},
      {"page down moves a whole box", 30, 10, 0, 0, {kPgDn}, {10, 9, 10}, 19},
      {"page up moves a whole box", 30, 10, 5, 20, {kPgUp}, {10, 0, 10}, 10},
      {"initial bar", 16, 10, 5, 3, {}, {3, 5, 10}, 8},
      // Character keys and unknown extended keys do nothing.
      {"ignored keys", 16, 10, 1, 0, {Char('j'), Extended(0x3B), {'8', kScanUp}}, {0, 1, 10}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string items = Items(c.count);
    Push(machine, c.keys);
    Shown shown;
    frontend.steps.push_back([&](pc::Machine& m) {
      shown = ReadList(m);
      m.keyboard.Push(kEnter);
    });
    uint8_t result = ui.PickList(List(items, c.maxRows, c.bar, c.first));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(shown.firstItem, c.shown.firstItem);
    EXPECT_EQ(shown.barRow, c.shown.barRow);
    EXPECT_EQ(shown.rows, c.shown.rows);
    EXPECT_EQ(ui.Windows().depth, 0);
  }
}

TEST_F(PickListTest, EscCancelsAndRestoresTheScreen) {
  FillBusyScreen(machine);
  std::vector<uint8_t> before = Snapshot(machine);
  std::string items = Items(16);
  Push(machine, {kPgDn, kDown, kUp, kEsc});
  EXPECT_EQ(ui.PickList(List(items, 10)), kPickCancelled);
  EXPECT_EQ(Snapshot(machine), before);
  EXPECT_TRUE(dos.blocks.empty());
}

TEST_F(PickListTest, BoxIsAsWideAsTheFirstItemAndShortItemsArePadded) {
  // The first item's escape pair takes no cell; the second item changes colour half way.
  std::string items =
      std::string(" Room 1        ") + '\0' + " Ro~\x4Fom 2" + '\0' + " Hall 1" + '\0' + '\xFF';
  std::string row1, row2;
  frontend.steps.push_back([&](pc::Machine& m) {
    row1 = TextAt(m, kX, kY + 2, 17);
    EXPECT_EQ(CharAt(m, kX + 16, kY), 0xBF);  // top-right corner: 15 columns inside
    EXPECT_EQ(CharAt(m, kX + 16, kY + 4), 0xD9);
    for (int x = kX + 1; x <= kX + 15; ++x) EXPECT_EQ(AttrAt(m, x, kY + 1), kBarAttr) << x;
    EXPECT_EQ(AttrAt(m, kX + 3, kY + 2), kItemAttr);
    EXPECT_EQ(AttrAt(m, kX + 4, kY + 2), 0x4F);
    for (int x = kX + 8; x <= kX + 15; ++x) EXPECT_EQ(AttrAt(m, x, kY + 2), kListAttr) << x;
    // The next item starts in the item attribute again.
    EXPECT_EQ(AttrAt(m, kX + 2, kY + 3), kItemAttr);
    m.keyboard.Push(kDown);
  });
  frontend.steps.push_back([&](pc::Machine& m) {
    row2 = TextAt(m, kX, kY + 2, 17);
    for (int x = kX + 1; x <= kX + 15; ++x) EXPECT_EQ(AttrAt(m, x, kY + 2), kBarAttr) << x;
    m.keyboard.Push(kEnter);
  });
  EXPECT_EQ(ui.PickList(List(items, 12)), 1);
  EXPECT_EQ(row1, "\xB3 Room 2        \xB3");
  EXPECT_EQ(row2, row1);
}

// Type to find: a letter takes the bar to the next item whose name starts with it, past
// blanks, colour escapes and a leading number, case aside, wrapping round; a letter no name
// starts with, and any letter in a list that does not ask for it, changes nothing.
TEST_F(PickListTest, ALetterFindsTheNextItemThatStartsWithIt) {
  const std::vector<std::string> names = {" Alpha     ", " Bravo",   "~\x4E Beta", "  7 Cello",
                                          " Delta",      " 12",      " alpine",    " Echo",
                                          " bass",       " Foxtrot", " Golf",      " Hotel"};
  std::string items;
  for (const std::string& name : names) items += name + '\0';
  items += '\xFF';
  struct Case {
    std::string letters;
    int bar, first;  // where the bar starts
    int barRow;      // the bar's row before Enter
    uint8_t result;
    bool find = true;
  };
  const Case cases[] = {
      {"b", 0, 0, 1, 1},        {"bb", 0, 0, 2, 2},  // behind a colour escape
      {"bbb", 0, 0, 4, 8},                           // scrolls just far enough: items 4 to 8 shown
      {"bbbb", 0, 0, 0, 1},                          // round to the top
      {"B", 0, 0, 1, 1},                             // either case
      {"c", 0, 0, 3, 3},                             // after the number
      {"a", 0, 0, 4, 6},                             // the next one, not the one under the bar
      {"h", 0, 0, 4, 11},       {"ha", 0, 0, 0, 0},  // from the last item round to the first
      {"z", 2, 0, 2, 2},                             // no name starts with z
      {"d", 4, 7, 0, 4},         // from item 11 round to item 4: scrolled back to it
      {"e", 3, 5, 2, 7},         // item 7 is shown already: only the bar moves
      {"b", 0, 0, 0, 0, false},  // a list without type to find
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    std::vector<pc::BiosKey> keys;
    for (char letter : c.letters) keys.push_back(Char(letter));
    Push(machine, keys);
    int barRow = -1;
    frontend.steps.push_back([&](pc::Machine& m) {
      for (int row = 0; row < 5; ++row)
        if (AttrAt(m, kX + 1, kY + 1 + row) == kBarAttr) barRow = row;
      m.keyboard.Push(kEnter);
    });
    PickListParams list = List(items, 5, c.bar, c.first);
    list.findByLetter = c.find;
    EXPECT_EQ(ui.PickList(list), c.result);
    EXPECT_EQ(barRow, c.barRow);
  }
}

// The toolkit needs no whole machine: given a text page, a video BIOS, key waits and DOS of a
// test's own, the list reads its keys from those waits and takes its save area from that DOS.
class ListedKeys : public pc::MainFlowWaits {
 public:
  explicit ListedKeys(std::deque<pc::BiosKey> keys) : keys_(std::move(keys)) {}
  pc::BiosKey ReadKey() override {
    if (keys_.empty()) throw std::logic_error("the list waits for a key the test lacks");
    pc::BiosKey key = keys_.front();
    keys_.pop_front();
    ++keysRead;
    return key;
  }
  void WaitRetrace() override {}
  int keysRead = 0;

 private:
  std::deque<pc::BiosKey> keys_;
};

TEST(PickListOnParts, RunsOnTheToolkitsOwnPartsAlone) {
  pc::Memory memory;
  pc::Vga vga;
  pc::VideoBios video(memory, vga);
  video.SetMode(pc::kTextMode);
  ListedKeys keys({kDown, kDown, kEnter});
  FakeDos dos;
  UiToolkit ui(ToolkitParts{memory, video, keys, dos}, ToolkitVariant::Editor);
  std::string items = Items(5);
  EXPECT_EQ(ui.PickList(List(items, 10)), 2);
  EXPECT_EQ(keys.keysRead, 3);
  EXPECT_EQ(dos.Count(uint8_t(pc::DosFunction::Allocate)), 1);
  EXPECT_TRUE(dos.blocks.empty());
}

}  // namespace
}  // namespace ui::test
