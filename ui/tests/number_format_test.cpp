// FormatNumber: right-aligned digits with leading blanks, dropped high digits and hundredths.
#include <random>

#include "ui/tests/test_support.h"

namespace ui::test {
namespace {

// Formats into a row of 14 cells prefilled with '?' in attribute 0x11 and returns the row,
// so that cells left untouched show.
std::string Formatted(UiToolkit& ui, pc::Machine& machine, uint32_t value, uint8_t hundredths,
                      int width, bool decimals) {
  for (int x = 0; x < 14; ++x) ui.PutCell(CellOffset(x, 2), '?', 0x11);
  ui.FormatNumber(value, hundredths, width, decimals, 0x3E, CellOffset(0, 2));
  std::string row = TextAt(machine, 0, 2, 14);
  for (int x = 0; x < 14; ++x) {
    EXPECT_EQ(AttrAt(machine, x, 2), row[x] == '?' ? 0x11 : 0x3E) << "cell " << x;
  }
  return row.substr(0, row.find_last_not_of('?') + 1);
}

using NumberFormatTest = ToolkitTest;

TEST_F(NumberFormatTest, RightAlignedFieldsOfTheScreens) {
  struct Case {
    uint32_t value;
    uint8_t hundredths;
    int width;
    bool decimals;
    std::string cells;
  };
  const Case cases[] = {
      {0, 0, 3, false, "  0"},
      {1994, 0, 4, false, "1994"},
      {5, 0, 2, false, " 5"},
      {1234, 0, 3, false, "234"},  // the field keeps its last digits
      {100, 0, 3, false, "100"},   // zeros behind a digit are shown
      {4294967295u, 0, 12, false, "??4294967295"},
      {1000000000, 0, 10, false, "1000000000"},
      {7, 5, 5, true, "  7.05"},
      {0, 99, 3, true, "0.99"},
      {123456, 40, 6, true, "3456.40"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Formatted(ui, machine, c.value, c.hundredths, c.width, c.decimals), c.cells)
        << c.value << " width " << c.width;
  }
}

TEST_F(NumberFormatTest, DigitsMatchTheDecimalTextOfAnyValue) {
  // The ten digits come in two halves of five; values around the halves' borders and the
  // 16-bit borders are where a split goes wrong.
  std::vector<uint32_t> values = {99999,  100000, 100001, 65535,     65536,       524287,
                                  524288, 799999, 800000, 999999999, 4294899999u, 4294967295u};
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) values.push_back(uint32_t(random()));
  for (uint32_t value : values) {
    std::string expected = std::to_string(value);
    expected.insert(0, 10 - expected.size(), ' ');
    ASSERT_EQ(Formatted(ui, machine, value, 0, 10, false), expected);
  }
}

TEST_F(NumberFormatTest, CellBufferGetsWhatTheScreenGets) {
  CellBuffer buffer;
  buffer.cells.fill(0xAA);
  UiToolkit::FormatNumber(40, 3, 6, true, 0x1E, buffer);
  ui.FormatNumber(40, 3, 6, true, 0x1E, CellOffset(0, 4));
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(buffer.cells[i * 2], CharAt(machine, i, 4)) << i;
    EXPECT_EQ(buffer.cells[i * 2 + 1], 0x1E) << i;
  }
  EXPECT_EQ(TextAt(machine, 0, 4, 7), "  40.03");
  EXPECT_EQ(buffer.cells[14], 0xAA);
}

}  // namespace
}  // namespace ui::test
