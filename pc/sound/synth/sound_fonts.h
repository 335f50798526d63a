// The SoundFonts the embedded synthesizer loads: the ones NOTEWRIGHT_SOUNDFONT lists, or
// Debian's GM set with its GS add-on on top. One list, for the synthesizer itself and for
// those that check beforehand that it can start.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace pc {

inline constexpr const char* kGmSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
inline constexpr const char* kGsSoundFont = "/usr/share/sounds/sf2/FluidR3_GS.sf2";

// In loading order. The setting is a colon-separated list in which the first SoundFont that
// has a bank and program plays it; FluidSynth gives a preset to the SoundFont loaded last, so
// the list is loaded from its end. The GS add-on has no bank 0 of its own: it only sits on
// top of the GM set.
inline std::vector<std::string> SoundFontList(const std::string& setting) {
  std::vector<std::string> fonts;
  for (size_t start = 0; start <= setting.size();) {
    size_t end = std::min(setting.find(':', start), setting.size());
    if (end > start) fonts.push_back(setting.substr(start, end - start));
    start = end + 1;
  }
  if (fonts.empty()) return {kGmSoundFont, kGsSoundFont};
  std::reverse(fonts.begin(), fonts.end());
  return fonts;
}

// "" while at least one SoundFont of the list can be opened for reading (the others are
// named when the synthesizer loads); otherwise the list as the user wrote it: nothing could
// play. What the session checks before it starts the synthesizer, and the destination list
// before it names it.
inline std::string NoReadableSoundFont(const std::string& setting) {
  std::string names;
  for (const std::string& font : SoundFontList(setting)) {
    if (std::FILE* file = std::fopen(font.c_str(), "rb")) {
      std::fclose(file);
      return "";
    }
    names = names.empty() ? font : font + ":" + names;
  }
  return names;
}

}  // namespace pc
