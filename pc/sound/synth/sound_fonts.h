// The SoundFonts the embedded synthesizer loads: the one NOTEWRIGHT_SOUNDFONT names, or
// Debian's GM set with its GS add-on on top. One list, for the synthesizer itself and for
// those that check beforehand that it can start.
#pragma once

#include <string>
#include <vector>

namespace pc {

inline constexpr const char* kGmSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
inline constexpr const char* kGsSoundFont = "/usr/share/sounds/sf2/FluidR3_GS.sf2";

// In loading order. The GS add-on has no bank 0 of its own: it only sits on top of the GM set.
inline std::vector<std::string> SoundFontList(const std::string& soundFont) {
  if (!soundFont.empty()) return {soundFont};
  return {kGmSoundFont, kGsSoundFont};
}

}  // namespace pc
