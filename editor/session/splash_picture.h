// The splash picture: a 768-byte VGA palette (6-bit components, index order) followed by
// 320 x 200 pixels, top row first. Drawn at build time by editor/data/make_splash.cpp.
#pragma once

#include <array>
#include <cstdint>

namespace editor {

inline constexpr int kSplashPaletteBytes = 768;
inline constexpr int kSplashPixelBytes = 320 * 200;
inline constexpr int kSplashBytes = kSplashPaletteBytes + kSplashPixelBytes;
static_assert(kSplashBytes == 64768);

extern const std::array<uint8_t, kSplashBytes> kSplashPicture;

}  // namespace editor
