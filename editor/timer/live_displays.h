// The parts of the text screen the timer interrupt keeps up to date: the player's two message
// lines, the channel value grid and the note meter.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "editor/screen_cells.h"
#include "player/channel_trace.h"
#include "song/song_header.h"

namespace editor {

inline constexpr int kMessageCells = 32;

inline constexpr int kIllegalJumpRow = 2, kIllegalJumpColumn = 3;
inline constexpr int kOutOfChannelsRow = 3, kOutOfChannelsColumn = 39;
inline constexpr uint8_t kMessageAttribute = 0xF4;
inline constexpr std::string_view kOutOfChannelsText = "Out of unallocated midichannels!";
inline constexpr std::string_view kBlankMessage = "                                ";

inline constexpr int kGridFirstRow = 6;  // volume, pan, reverb, chorus in rows 6..9
inline constexpr int kGridFirstColumn = 31;
inline constexpr uint8_t kGridAttribute = 0x78;

inline constexpr int kMeterTopRow = 44;
inline constexpr int kMeterColumn = 37;
inline constexpr uint8_t kMeterFullLevel = 8;

inline constexpr int MeterColumn(int track) {
  return kMeterColumn + track + track / 4;
}

// Writes a message with the message attribute over the 32 cells of its line, blanks after the
// text, whatever the cells hold.
void WriteMessage(uint8_t* textPage, int row, int column, std::string_view text);
void ClearChannelGrid(uint8_t* textPage);
// Volume, pan, reverb and chorus last sent on each channel; a value not yet sent leaves its
// cells as they are.
void DrawChannelGrid(uint8_t* textPage, const player::ChannelTrace& trace);

struct NoteMeter {
  std::array<uint8_t, ::song::kTracks> meterLevel{};  // bar heights in half cells, 0..8

  // Draws the bars, lets them fall by half a cell and starts new ones from the velocities of
  // the latest note-ons, which it clears.
  void Update(uint8_t* textPage, std::array<uint8_t, ::song::kTracks>& meterVelocity);
};

}  // namespace editor
