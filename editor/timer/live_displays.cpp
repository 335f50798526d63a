/*
 * Paints message text, per-channel hex values and falling note bars straight into the text page,
 * two bytes a cell, character then attribute. The message and grid writers keep no state and
 * overwrite whatever their cells hold. The meter carries bar heights from one call to the next,
 * and takes new notes from a velocity array that it shares with its caller and empties as it
 * reads.
 */
#include "editor/timer/live_displays.h"

namespace editor {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr uint8_t kLowerHalfBlock = 0xDC;
constexpr uint8_t kFullBlock = 0xDB;
constexpr int kMeterRows = 4;
// Boxes the main flow opens over the meter are drawn with a bright white foreground; the meter
// spares those cells.
constexpr uint8_t kProtectedForeground = 0x0F;

uint8_t* Cell(uint8_t* textPage, int row, int column) {
  return textPage + 2 * (row * kScreenColumns + column);
}

void PutCell(uint8_t* textPage, int row, int column, uint8_t character, uint8_t attribute) {
  uint8_t* cell = Cell(textPage, row, column);
  cell[0] = character;
  cell[1] = attribute;
}

void PutHex(uint8_t* textPage, int row, int column, uint8_t value) {
  PutCell(textPage, row, column, uint8_t(kHexDigits[value >> 4]), kGridAttribute);
  PutCell(textPage, row, column + 1, uint8_t(kHexDigits[value & 0x0F]), kGridAttribute);
}

int GridColumn(int channel) {
  // Two hex digits and a column left untouched: channel 2 starts at 31 + 6 = 37.
  return kGridFirstColumn + 3 * channel;
}

}  // namespace

void WriteMessage(uint8_t* textPage, int row, int column, std::string_view text) {
  for (int i = 0; i < kMessageCells; ++i) {
    uint8_t character = size_t(i) < text.size() ? uint8_t(text[size_t(i)]) : uint8_t(' ');
    PutCell(textPage, row, column + i, character, kMessageAttribute);
  }
}

void ClearChannelGrid(uint8_t* textPage) {
  for (int channel = 0; channel < ::song::kChannels; ++channel) {
    for (int line = 0; line < 4; ++line)
      PutHex(textPage, kGridFirstRow + line, GridColumn(channel), 0);
  }
}

void DrawChannelGrid(uint8_t* textPage, const player::ChannelTrace& trace) {
  for (int channel = 0; channel < ::song::kChannels; ++channel) {
    const player::ChannelRecord& record = trace.channels[channel];
    const uint8_t values[4] = {record.sentVolume, record.sentPan, record.sentReverb,
                               record.sentChorus};
    for (int line = 0; line < 4; ++line) {
      if (values[line] != 0xFF)
        PutHex(textPage, kGridFirstRow + line, GridColumn(channel), values[line]);
    }
  }
}

void NoteMeter::Update(uint8_t* textPage, std::array<uint8_t, ::song::kTracks>& meterVelocity) {
  // No colour here has 0x0F as its low half, so the meter never takes its own cells for protected
  // ones.
  static constexpr uint8_t kRowAttribute[kMeterRows] = {0x0C, 0x0E, 0x0A, 0x0A};
  for (int track = 0; track < ::song::kTracks; ++track) {
    int column = MeterColumn(track);
    for (int line = 0; line < kMeterRows; ++line) {
      // Half cells of this bar that fall into the line: the bottom line holds the first two.
      int halves = meterLevel[track] - 2 * (kMeterRows - 1 - line);
      // Level 5 leaves -1, 1, 3 and 5 halves from the top line down: blank, half block, full,
      // full.
      uint8_t character = halves <= 0 ? ' ' : halves == 1 ? kLowerHalfBlock : kFullBlock;
      uint8_t* cell = Cell(textPage, kMeterTopRow + line, column);
      if ((cell[1] & 0x0F) == kProtectedForeground) continue;
      cell[0] = character;
      cell[1] = kRowAttribute[line];
    }
  }
  // The fall comes after the drawing and before new notes are taken, so a new bar is first drawn
  // on the next call, at its full starting height.
  for (uint8_t& level : meterLevel) {
    if (level != 0) --level;
  }
  for (int track = 0; track < ::song::kTracks; ++track) {
    if (meterVelocity[track] == 0) continue;
    // Velocity 1 gives level 1 and 127 gives 7 + 1 = 8; the cap below matters only from 128 up.
    int level = (meterVelocity[track] >> 4) + 1;
    meterLevel[track] = uint8_t(level > kMeterFullLevel ? kMeterFullLevel : level);
    // Left set, the velocity would restart the bar at every call and it would never fall.
    meterVelocity[track] = 0;
  }
}

}  // namespace editor
