/*
 * Keeps one SoundFont id per bank and program in a flat table and resolves a program change
 * against it, retrying once with a substitute pair when the first lookup finds nothing.
 */
#include "pc/sound/synth/preset_map.h"

namespace pc {

void PresetMap::Add(int bank, int program, int soundFontId) {
  if (bank < 0 || bank >= kBanks || program < 0 || program > 127) return;
  fonts_[bank * 128 + program] = int16_t(soundFontId);
}

int PresetMap::SoundFontOf(int bank, int program) const {
  if (bank < 0 || bank >= kBanks || program < 0 || program > 127) return -1;
  return fonts_[bank * 128 + program];
}

PresetMap::Choice PresetMap::Resolve(bool drumChannel, int bankMsb, int program) const {
  Choice choice;
  choice.bank = drumChannel ? kDrumBank : bankMsb;
  choice.program = program;
  choice.soundFontId = SoundFontOf(choice.bank, choice.program);
  if (choice.soundFontId >= 0) return choice;

  choice.fallback = true;
  if (drumChannel) {
    choice.program = 0;  // the standard set
  } else {
    choice.bank = 0;  // the capital tone
  }
  // This can still be -1, so fallback being set does not mean something will sound.
  choice.soundFontId = SoundFontOf(choice.bank, choice.program);
  return choice;
}

}  // namespace pc
