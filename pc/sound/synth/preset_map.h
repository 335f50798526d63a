// Which (bank, program) pairs the loaded SoundFonts hold, and the choice a GS module makes for
// one they do not: a variation tone falls back to the capital tone (same program, bank 0), a
// drum set to the standard set (drum program 0). Built once after loading, then only read, so
// the audio thread resolves a program change with two table reads and FluidSynth never has to
// search (or log) on its own.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

class PresetMap {
 public:
  static constexpr int kDrumBank = 128;  // FluidSynth's bank of drum kits
  static constexpr int kBanks = 129;

  PresetMap() { Clear(); }
  void Clear() { fonts_.fill(-1); }
  // A later Add for the same pair wins: the SoundFont loaded last sits on top.
  void Add(int bank, int program, int soundFontId);
  // The SoundFont that plays the pair, or -1.
  int SoundFontOf(int bank, int program) const;

  struct Choice {
    int soundFontId = -1;  // -1: nothing at all to play (not even the fallback)
    int bank = 0;
    int program = 0;
    bool fallback = false;  // the requested tone is missing; this is its GS substitute
  };
  // What a program change plays: on the drum channel the drum set `program` (the bank select
  // is ignored there, as on a GS module), elsewhere `program` of `bankMsb`.
  Choice Resolve(bool drumChannel, int bankMsb, int program) const;

 private:
  std::array<int16_t, kBanks * 128> fonts_{};
};

}  // namespace pc
