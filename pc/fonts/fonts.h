// The code page 437 character sets of the VGA: 8x8 for 50 text rows, 8x16 for 25.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

inline constexpr int kGlyphCount = 256;

// One byte per scan line, top line first, bit 7 the leftmost pixel; glyph c starts at
// c * height. Generated at build time from the fonts of the host's packages.
extern const std::array<uint8_t, kGlyphCount * 8> kFont8x8;
extern const std::array<uint8_t, kGlyphCount * 16> kFont8x16;

}  // namespace pc
