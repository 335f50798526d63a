/*
 * Keeps the palette and display state behind the program's port accesses and BIOS calls. Data port
 * accesses step through the DAC one component at a time, with separate indices for reading and
 * writing. Setting a mode resets the cursor and palette and normally blanks video memory; teletype
 * output then writes characters at the cursor straight into the text page, scrolling at the last
 * row.
 */
#include "pc/video.h"

#include <cstring>

namespace pc {

uint8_t Vga::In(uint16_t port) {
  switch (port) {
    case kDacDataPort: {
      uint8_t value = dac_[readIndex_];
      readIndex_ = (readIndex_ + 1) % 768;
      return value;
    }
    case kInputStatusPort: {
      bool retrace;
      if (inRetrace_) {
        retrace = inRetrace_();
      } else {
        // With no source set, successive reads alternate 0x09 and 0x00, so a polling loop ends.
        toggle_ = !toggle_;
        retrace = toggle_;
      }
      return retrace ? 0x09 : 0x00;
    }
    default:
      return 0xFF;
  }
}

void Vga::Out(uint16_t port, uint8_t value) {
  switch (port) {
    case kDacReadIndexPort:
      // Entry number to component index: entry 255 gives 765, so the result stays inside the 768
      // components.
      readIndex_ = value * 3;
      break;
    case kDacWriteIndexPort:
      writeIndex_ = value * 3;
      break;
    case kDacDataPort:
      dac_[writeIndex_] = value & 0x3F;
      writeIndex_ = (writeIndex_ + 1) % 768;
      break;
    default:
      break;
  }
}

void Vga::ResetDac() {
  // The standard 16 text colours in the first entries; the renderer uses its own fixed palette
  // for text modes, this only matters to a program that reads the DAC back.
  static constexpr uint8_t kTextColours[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  dac_.fill(0);
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 3; ++c) dac_[i * 3 + c] = kTextColours[i][c];
  }
}

void VideoBios::SetMode(uint8_t mode) {
  state_.mode = mode & 0x7F;
  state_.rows = 25;
  state_.cursorStart = 0x06;
  state_.cursorEnd = 0x07;
  state_.cursorRow = 0;
  state_.cursorColumn = 0;
  // Runs before the bit 7 test, so the palette is reset even when video memory is kept.
  vga_.ResetDac();
  // Bit 7 of the mode number asks the BIOS to keep video memory as it is.
  if (mode & 0x80) return;
  if (state_.mode == kGraphicsMode) {
    std::memset(GraphicsFrame(), 0, kGraphicsWidth * kGraphicsHeight);
  } else {
    ClearText(0);
  }
}

void VideoBios::LoadFont8x8() {
  state_.rows = 50;
  state_.cursorStart = 0x06;
  state_.cursorEnd = 0x07;
}

void VideoBios::SetCursorShape(uint8_t start, uint8_t end) {
  state_.cursorStart = start;
  state_.cursorEnd = end;
}

void VideoBios::SetCursorPosition(uint8_t row, uint8_t column) {
  state_.cursorRow = row;
  state_.cursorColumn = column;
}

void VideoBios::ClearText(int fromRow) {
  uint8_t* page = TextPage();
  // Blanks up to row 50 whatever the current row count, so the lower rows are already blank when
  // LoadFont8x8 raises it from 25.
  for (int i = fromRow * kTextColumns; i < 50 * kTextColumns; ++i) {
    page[i * 2] = 0x20;
    page[i * 2 + 1] = 0x07;
  }
}

void VideoBios::ScrollUp() {
  uint8_t* page = TextPage();
  const int rowBytes = kTextColumns * 2;
  // The ranges overlap, hence memmove; with 25 rows it moves 24 x 160 = 3840 bytes.
  std::memmove(page, page + rowBytes, size_t(rowBytes) * (state_.rows - 1));
  for (int x = 0; x < kTextColumns; ++x) {
    page[(state_.rows - 1) * rowBytes + x * 2] = 0x20;
    page[(state_.rows - 1) * rowBytes + x * 2 + 1] = 0x07;
  }
}

void VideoBios::Teletype(uint8_t character) {
  if (state_.mode == kGraphicsMode) return;
  switch (character) {
    case '\r':
      state_.cursorColumn = 0;
      return;
    case '\n':
      if (state_.cursorRow + 1 >= state_.rows) {
        ScrollUp();
      } else {
        ++state_.cursorRow;
      }
      return;
    case 0x08:
      if (state_.cursorColumn > 0) --state_.cursorColumn;
      return;
    case 0x07:
      return;
    default:
      break;
  }
  uint8_t* cell = TextPage() + (state_.cursorRow * kTextColumns + state_.cursorColumn) * 2;
  cell[0] = character;  // teletype output keeps the cell's attribute
  // Past column 79 the line feed case moves down or scrolls; it returns at once, so the recursion
  // goes one level deep.
  if (++state_.cursorColumn >= kTextColumns) {
    state_.cursorColumn = 0;
    Teletype('\n');
  }
}

}  // namespace pc
