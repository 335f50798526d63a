// The SoundFonts the embedded synthesizer loads: the one NOTEWRIGHT_SOUNDFONT names, or
// Debian's GM set with its GS add-on on top. One list, for the synthesizer itself and for
// those that check beforehand that it can start.
#pragma once

#include <cstdio>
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

// The first SoundFont of that list that cannot be opened for reading, or "" when all can: what
// the session checks before it starts the synthesizer, and the destination list before it
// names it.
inline std::string FirstUnreadableSoundFont(const std::string& soundFont) {
  for (const std::string& font : SoundFontList(soundFont)) {
    std::FILE* file = std::fopen(font.c_str(), "rb");
    if (!file) return font;
    std::fclose(file);
  }
  return "";
}

}  // namespace pc
