// Where the pattern view puts things on the 80x50 screen, and in which colours. The key loops
// and the tests read the same places.
#pragma once

#include <array>
#include <cstdint>

namespace editor::view {

inline constexpr int kColumns = 80;

inline constexpr int kHeaderRow = 19;
inline constexpr int kMarkerRow = 20;
inline constexpr int kFirstLineRow = 21;
inline constexpr int kLastLineRow = 38;
inline constexpr int kCursorLine = 8;  // the cursor row is always screen row 29
inline constexpr int kInstrumentRow = 40;
inline constexpr int kReverbRow = 41;
inline constexpr int kPanRow = 42;
inline constexpr int kNameRow = 45;
inline constexpr int kNameColumn = 14;
inline constexpr int kRulerRow = 48;
inline constexpr int kRulerColumn = 37;
inline constexpr int kRulerWidth = 39;
inline constexpr int kMarkerWidth = 8;

// Column of the speed digit of visible track k (0..7).
inline constexpr int TrackColumnStart(int k) {
  return 5 + 9 * k;
}
// The ruler digit of track t (0..31): a blank after every fourth track.
inline constexpr int RulerColumn(int t) {
  return kRulerColumn + t + t / 4;
}
// The ruler's colours go by the tens of the track number: 11 cells for tracks 1-9, 12 for
// 10-19, 13 for 20-29 and 3 for 30-32, blanks included.
inline constexpr uint8_t RulerAttribute(int cell) {
  return cell < 11 ? 0x08 : cell < 23 ? 0x07 : cell < 36 ? 0x0E : 0x0F;
}

inline constexpr uint8_t kHeaderAttribute = 0x02;
inline constexpr uint8_t kMutedAttribute = 0x84;
inline constexpr uint8_t kBlankAttribute = 0x00;
inline constexpr uint8_t kRowNumberAttribute = 0x08;
inline constexpr uint8_t kSpeedAttribute = 0x08;
inline constexpr uint8_t kQuietDigitAttribute = 0x08;  // command 0 and its parameter
inline constexpr uint8_t kCommandAttribute = 0x0C;
inline constexpr uint8_t kParameterAttribute = 0x07;
inline constexpr uint8_t kNoteAttribute = 0x02;
inline constexpr uint8_t kSettingAttribute = 0x08;
inline constexpr uint8_t kStarAttribute = 0x04;
inline constexpr uint8_t kNameAttribute = 0x0F;
inline constexpr uint8_t kCursorAttribute = 0x4E;
inline constexpr uint8_t kPlayingHighlight = 0x10;
inline constexpr uint8_t kBlockHighlight = 0x6E;
inline constexpr uint8_t kRulerMark = 0x40;

inline constexpr char kMuteMarker[] = " *MUTE* ";

// The two digits of each settings field under the settings cursor, from the track's column.
struct SettingsPlace {
  int row;
  int column;
};
inline constexpr int kSettingsFields = 5;  // instrument, velocity, reverb, chorus, pan
inline constexpr std::array<SettingsPlace, kSettingsFields> kSettingsPlaces{{
    {kInstrumentRow, 1},
    {kInstrumentRow, 5},
    {kReverbRow, 1},
    {kReverbRow, 5},
    {kPanRow, 3},
}};

}  // namespace editor::view
