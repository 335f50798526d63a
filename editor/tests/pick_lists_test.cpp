// The item strings of the settings mode's pick lists, read the way the pick list reads them,
// against the names as the program must show them.
#include "editor/data/pick_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace editor {
namespace {

// The items before the end mark 0xFF; fails the test on a list without one in `limit` bytes.
std::vector<std::string> Items(const char* list, size_t limit = 20000) {
  // Each item ends with a zero byte, so the bytes 'A' 0 'B' 0 0xFF give two items, "A" and "B".
  // Two zero bytes in a row give an empty item, which the test below rejects.
  std::vector<std::string> items;
  std::string item;
  for (size_t i = 0; i < limit; ++i) {
    const char c = list[i];
    // The end mark counts only where an item would begin; inside an item 0xFF is kept as text. The
    // cast is needed because a signed char holds that byte as -1, which never equals 0xFF.
    if (item.empty() && uint8_t(c) == 0xFF) return items;
    if (c == '\0') {
      items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  // This failure doesn't stop the test: the caller still gets the items completed so far, without
  // an unfinished last one.
  ADD_FAILURE() << "no end mark";
  return items;
}

// One list and what is expected of it. The list is reached through a function, so a plain array
// needs a small wrapper such as Gs, while DrumSetItems is passed directly. Sample indices count
// from 0, so GM index 66 is the item numbered 67.
struct ListCase {
  const char* name;
  const char* (*items)();
  size_t count;
  size_t boxWidth;  // the first item's length, blanks included
  std::vector<std::pair<size_t, std::string>> samples;
};

const char* Gs() {
  return data::kGsInstrumentItems;
}
const char* Gm() {
  return data::kGmProgramItems;
}
const char* Mt32() {
  return data::kMt32TimbreItems;
}
const char* Values() {
  return data::kValueRangeItems;
}

class PickListsTest : public testing::TestWithParam<ListCase> {};

TEST_P(PickListsTest, HoldEveryItemAsShown) {
  const ListCase& c = GetParam();
  const std::vector<std::string> items = Items(c.items());
  // Must stop the test on a mismatch, as items[0] and the sample lookups below index without a
  // check. Keep each count above zero and above its highest sample index.
  ASSERT_EQ(items.size(), c.count);
  EXPECT_EQ(items[0].size(), c.boxWidth);
  for (size_t i = 1; i < items.size(); ++i) {
    // Fatal too, because back() on an empty string is undefined.
    ASSERT_FALSE(items[i].empty()) << i;
    EXPECT_LE(items[i].size(), c.boxWidth) << i;  // no item is wider than the box
    EXPECT_NE(items[i].back(), ' ') << i;         // only the first carries blanks
  }
  // The comparison is exact, so sample 0 includes its padding: the GS one is 22 characters and 6
  // blanks, 28 in all.
  for (const auto& [index, text] : c.samples) EXPECT_EQ(items[index], text) << index;
}

// The lambda names each test after its case, so names must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Lists, PickListsTest,
    testing::Values(
        ListCase{"GS",
                 Gs,
                 189,
                 28,
                 {{0, "Grand Piano (Acoustic)      "},
                  {7, "Electronic Piano 2 (Detuned)"},
                  {31, "Bandneon"},
                  {45, "Guitar (Feedback1)"},
                  {71, "Syhth Strings 3"},
                  {74, "SynVox"},
                  {80, "French Horn"},
                  {107, "Lead 5 (chiffer)"},
                  {111, "Bass & Lead"},
                  {136, "Shannai"},
                  {147, "808 Tom"},
                  {153, "Fl.key Click"},
                  {185, "Gun Shot"},
                  {188, "Explosion"}}},
        ListCase{"GM",
                 Gm,
                 128,
                 29,
                 {{0, "  1 Acoustic Grand Piano     "},
                  {7, "  8 Clavi"},
                  {9, " 10 Glockenspiel"},
                  {66, " 67 Tenor"},
                  {87, " 88 Lead 8 (bass+lead)"},
                  {99, "100 FX 4 (atmosphere)"},
                  {103, "104 FX 8 (sci-fi)"},
                  {111, "112 Shanai"},
                  {127, "128 Gunshot"}}},
        ListCase{"MT32",
                 Mt32,
                 128,
                 28,
                 {{0, "Acou Piano 1                "},
                  {7, "Honkytonk"},
                  {33, "Harmo Pan"},
                  {42, "Oboe 2001"},
                  {46, "Bellsinger"},
                  {101, "Glock"},
                  {106, "Sho"},
                  {125, "One Note Jam"},
                  {127, "Jungle Tune"}}},
        ListCase{
            "Values", Values, 8, 11, {{0, "Value 00-0F"}, {3, "Value 30-3F"}, {7, "Value 70-7F"}}},
        ListCase{"DrumSets",
                 data::DrumSetItems,
                 9,
                 14,
                 {{0, "Standard set  "},
                  {3, "Electronic set"},
                  {4, "Tr-808 set"},
                  {5, "Brush set"},
                  {7, "CM-64 set"},
                  {8, "SFX-set"}}}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace editor
