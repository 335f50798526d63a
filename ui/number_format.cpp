// FormatNumber: right-aligned decimal digits, so that a field always ends at the same cell.
#include <cassert>

#include "ui/toolkit.h"

namespace ui {
namespace {

// The digits come from divisions whose divisor and quotient fit 16 bits, as one DIV of the
// 8086 takes them; the assertion keeps any change to the split honest about it.
uint32_t Divide16(uint32_t dividend, uint32_t divisor, uint32_t& remainder) {
  assert(divisor < 65536 && dividend / divisor < 65536);
  remainder = dividend % divisor;
  return dividend / divisor;
}

// Five digits of a value below 100000, units first.
void SplitFive(uint32_t value, uint8_t* digits) {
  uint32_t rest = value;
  digits[4] = uint8_t(Divide16(rest, 10000, rest));
  digits[3] = uint8_t(Divide16(rest, 1000, rest));
  digits[2] = uint8_t(Divide16(rest, 100, rest));
  digits[1] = uint8_t(Divide16(rest, 10, rest));
  digits[0] = uint8_t(rest);
}

}  // namespace

void FormatNumberCells(uint32_t value, uint8_t hundredths, int width, bool withDecimals,
                       uint8_t attribute, uint8_t* cells) {
  if (width < (withDecimals ? 3 : 1)) return;  // no field to write
  uint8_t digits[10];
  // value / 100000 as (value >> 3) / 12500: a 16-bit quotient even for the largest value.
  uint32_t unused;
  uint32_t high = Divide16(value >> 3, 12500, unused);
  SplitFive(high, digits + 5);
  SplitFive(value - high * 100000, digits);

  int integerCells = withDecimals ? width - 2 : width;
  int shown = integerCells < 10 ? integerCells : 10;
  uint8_t* cell = cells + 2 * (integerCells - shown);  // cells before the last ten stay as they are
  bool significant = false;
  for (int d = shown - 1; d >= 0; --d) {
    significant = significant || digits[d] != 0 || d == 0;
    *cell++ = significant ? uint8_t('0' + digits[d]) : uint8_t(' ');
    *cell++ = attribute;
  }
  if (withDecimals) {
    const uint8_t decimals[3] = {'.', uint8_t('0' + hundredths / 10 % 10),
                                 uint8_t('0' + hundredths % 10)};
    for (uint8_t character : decimals) {
      *cell++ = character;
      *cell++ = attribute;
    }
  }
}

void UiToolkit::FormatNumber(uint32_t value, uint8_t hundredths, int width, bool withDecimals,
                             uint8_t attribute, uint16_t screenOffset) {
  FormatNumberCells(value, hundredths, width, withDecimals, attribute,
                    memory_.At(pc::kTextSegment, screenOffset));
}

void UiToolkit::FormatNumber(uint32_t value, uint8_t hundredths, int width, bool withDecimals,
                             uint8_t attribute, CellBuffer& buffer) {
  if ((withDecimals ? width + 1 : width) * 2 > int(buffer.cells.size())) return;
  FormatNumberCells(value, hundredths, width, withDecimals, attribute, buffer.cells.data());
}

}  // namespace ui
