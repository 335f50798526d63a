// The display as a terminal shows it: a grid of 80 columns of (glyph, foreground, background),
// the text page's cells or mode 13h's picture in half blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/render/renderer.h"

namespace pc {

struct TerminalCell {
  char32_t glyph = U' ';
  uint32_t foreground = 0;  // 0x00RRGGBB
  uint32_t background = 0;
  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

// U+2580, the upper half block: its foreground is the cell's top half, its background the
// bottom.
inline constexpr char32_t kUpperHalfBlock = U'\u2580';
// Mode 13h's picture is shown in this many terminal rows (two pixels of 100 each).
inline constexpr int kGraphicsTerminalRows = 50;

// The cells of `display` (kTextColumns a row, top row first) into `out`; returns the number of
// rows. Text: the character's glyph in code page 437, attribute bit 7 blinking: in the phase
// `blinkOn` false a blinking cell shows its background alone. Mode 13h: each cell covers 4 x 4
// pixels, its halves the average colour of their 4 x 2.
int TerminalCellsOf(const DisplaySnapshot& display, bool blinkOn, std::vector<TerminalCell>& out);

// Whether `display` looks different in the two blink phases (a text cell with its blink bit).
bool BlinkingCellsIn(const DisplaySnapshot& display);

}  // namespace pc
