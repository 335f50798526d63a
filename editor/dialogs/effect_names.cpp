/*
 * Maps a type value to a fixed-width name in static tables, so callers never own or free the
 * returned pointer.
 */
#include "editor/dialogs/effect_names.h"

namespace editor {

namespace {

using Name = char[kEffectNameWidth + 1];

// The index is the type value, so the order must stay. Each literal has exactly sixteen
// characters, blanks included; the array's seventeenth byte holds the terminating zero.
constexpr Name kReverbNames[kEffectTypes] = {
    "Room 1          ", "Room 2          ", "Room 3          ", "Hall 1          ",
    "Hall 2          ", "Plate           ", "Delay           ", "Panning Delay   ",
};

constexpr Name kChorusNames[kEffectTypes] = {
    "Chorus 1        ", "Chorus 2        ", "Chorus 3        ", "Chorus 4        ",
    "Feedback Chorus ", "Flanger         ", "Short Delay     ", "Short Delay Fb. ",
};

constexpr Name kNoName = "                ";

const uint8_t* Bytes(const char* text) {
  return reinterpret_cast<const uint8_t*>(text);
}

}  // namespace

const uint8_t* ReverbTypeName(uint8_t type) {
  return Bytes(type < kEffectTypes ? kReverbNames[type] : kNoName);
}

const uint8_t* ChorusTypeName(uint8_t type) {
  return Bytes(type < kEffectTypes ? kChorusNames[type] : kNoName);
}

}  // namespace editor
