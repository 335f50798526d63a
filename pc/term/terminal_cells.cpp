/*
 * Reduces a display snapshot to terminal cells, by one path for mode 13h and another for
 * everything else. On a text page each character and attribute pair becomes one cell; a picture is
 * averaged down to two colours a cell. Both paths size the caller's vector themselves, so it can
 * be reused from frame to frame, and nothing is kept between calls.
 */
#include "pc/term/terminal_cells.h"

#include "pc/cp437.h"
#include "pc/video.h"

namespace pc {
namespace {

constexpr int kCellPixels = kGraphicsWidth / kTextColumns;  // 4: columns and rows alike

int TextCells(const DisplaySnapshot& display, bool blinkOn, std::vector<TerminalCell>& out) {
  // The division drops a trailing partial row, which keeps the indexes below inside the text: 4000
  // bytes make 25 rows.
  const int rows = int(display.text.size() / (kTextColumns * 2));
  out.resize(size_t(rows) * kTextColumns);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t code = display.text[i * 2];
    const uint8_t attribute = display.text[i * 2 + 1];
    TerminalCell& cell = out[i];
    // Bit 7 blinks, so the background has three bits, as on the VGA after the BIOS sets it up.
    cell.background = kTextPalette[attribute >> 4 & 0x07];
    const bool hidden = (attribute & 0x80) && !blinkOn;
    cell.foreground = hidden ? cell.background : kTextPalette[attribute & 0x0F];
    cell.glyph = hidden ? U' ' : Cp437ToUnicode(code);
  }
  return rows;
}

// The average of the 4 x 2 pixels whose top left is (x, y), each 6-bit DAC component widened to
// 8 bits as the renderer widens it.
uint32_t HalfCellColour(const DisplaySnapshot& display, int x, int y) {
  int sum[3] = {0, 0, 0};
  for (int dy = 0; dy < 2; ++dy) {
    const uint8_t* pixel = display.graphics.data() + size_t(y + dy) * kGraphicsWidth + x;
    for (int dx = 0; dx < kCellPixels; ++dx) {
      const uint8_t* rgb = display.dac.data() + size_t(pixel[dx]) * 3;
      for (int c = 0; c < 3; ++c) {
        const int six = rgb[c] & 0x3F;
        // Repeating the top two bits at the bottom reaches full brightness: 63 becomes 252 + 3 =
        // 255.
        sum[c] += six << 2 | six >> 4;
      }
    }
  }
  constexpr int kCount = kCellPixels * 2;
  uint32_t colour = 0;
  // Half the count is added to round to nearest: a sum of 1020 gives 1024 / 8 = 128. Red, added
  // first, ends up in the highest byte.
  for (int c = 0; c < 3; ++c) colour = colour << 8 | uint32_t((sum[c] + kCount / 2) / kCount);
  return colour;
}

int GraphicsCells(const DisplaySnapshot& display, std::vector<TerminalCell>& out) {
  out.assign(size_t(kGraphicsTerminalRows) * kTextColumns, TerminalCell{});
  // The pixel and palette reads below are unchecked, so short data returns the blank grid; 768 is
  // 256 entries of three bytes.
  if (display.graphics.size() < size_t(kGraphicsWidth) * kGraphicsHeight ||
      display.dac.size() < 768) {
    return kGraphicsTerminalRows;
  }
  for (int row = 0; row < kGraphicsTerminalRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      TerminalCell& cell = out[size_t(row) * kTextColumns + column];
      cell.glyph = kUpperHalfBlock;
      cell.foreground = HalfCellColour(display, column * kCellPixels, row * kCellPixels);
      cell.background = HalfCellColour(display, column * kCellPixels, row * kCellPixels + 2);
    }
  }
  return kGraphicsTerminalRows;
}

}  // namespace

int TerminalCellsOf(const DisplaySnapshot& display, bool blinkOn, std::vector<TerminalCell>& out) {
  if (display.state.mode == kGraphicsMode) return GraphicsCells(display, out);
  return TextCells(display, blinkOn, out);
}

bool BlinkingCellsIn(const DisplaySnapshot& display) {
  if (display.state.mode != kTextMode) return false;
  // Attributes sit at the odd offsets.
  for (size_t i = 1; i < display.text.size(); i += 2)
    if (display.text[i] & 0x80) return true;
  return false;
}

}  // namespace pc
