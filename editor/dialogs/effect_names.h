// The names of the GS reverb and chorus types, as the info box and the menu's lists show them.
#pragma once

#include <cstdint>

namespace editor {

inline constexpr int kEffectNameWidth = 16;
inline constexpr int kEffectTypes = 8;

// 16 blank-padded characters; a type beyond the eight (only a damaged file holds one) shows
// blanks.
const uint8_t* ReverbTypeName(uint8_t type);
const uint8_t* ChorusTypeName(uint8_t type);

}  // namespace editor
