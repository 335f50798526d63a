// The item strings PickList reads for the track-settings mode: the three instrument lists, the
// value ranges and the drum sets.
#pragma once

namespace editor::data {

inline constexpr int kGsListItems = 189;
inline constexpr int kGmListItems = 128;
inline constexpr int kMt32ListItems = 128;
inline constexpr int kValueListItems = 8;

// The width of each instrument list's box: its first item's padded length.
inline constexpr int kGsListWidth = 28;
inline constexpr int kGmListWidth = 29;
inline constexpr int kMt32ListWidth = 28;

// Item i stands for instrument byte i.
extern const char* const kGsInstrumentItems;
extern const char* const kGmProgramItems;  // "  1 Acoustic Grand Piano" .. "128 Gunshot"
extern const char* const kMt32TimbreItems;
// "Value 00-0F" .. "Value 70-7F": item i stands for 16 x i.
extern const char* const kValueRangeItems;
// Item s stands for instrument byte 0xF0 + s; the names are the drum-set table's.
const char* DrumSetItems();

}  // namespace editor::data
