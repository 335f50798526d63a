// The MT-32's sounds on a General MIDI synthesizer. A soundtrack made for the MT-32 names its
// instruments by MT-32 timbre number and its drums by MT-32 rhythm key; a GM or GS synthesizer
// reads those numbers as other sounds (timbre 3, an electric piano, is its honky-tonk piano).
// The tables give each timbre and rhythm key the nearest General MIDI sound, and the MT-32's
// power-on pitch-bend range and reverb, where a GM synthesizer's differ.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/midi.h"
#include "pc/sound/synth/gs_effects.h"

namespace pc {

struct Mt32Timbre {
  std::string_view name;    // the MT-32's own name for it
  uint8_t gmProgram;        // 0..127
  std::string_view reason;  // why this program, where the names do not say it
};

struct Mt32RhythmKey {
  uint8_t key;  // the MT-32's key on its rhythm channel
  std::string_view name;
  uint8_t gmKey;  // the General MIDI drum key that plays it
  std::string_view reason;
};

// In timbre order (data/mt32_timbres.cpp).
extern const std::array<Mt32Timbre, 128> kMt32Timbres;
// The keys the MT-32's power-on rhythm setup gives a sound, in key order
// (data/mt32_rhythm_keys.cpp); every other key is silent on it.
extern const std::array<Mt32RhythmKey, 34> kMt32RhythmKeys;

// The MT-32 bends every timbre by up to an octave; General MIDI by two semitones.
inline constexpr int kMt32BendRangeSemitones = 12;
// The MT-32's power-on reverb (Room, time 5, level 3 of 7), as FluidSynth parameters.
extern const ReverbSetting kMt32Reverb;

class Mt32PatchMap {
 public:
  static constexpr int kRhythmChannel = 9;  // channel 10, as on the MT-32's default setup
  static constexpr uint8_t kNoSound = 0xFF;

  Mt32PatchMap();
  uint8_t Program(uint8_t timbre) const { return kMt32Timbres[timbre & 0x7F].gmProgram; }
  // The GM drum key of an MT-32 rhythm key, or kNoSound for a key the MT-32 leaves silent.
  uint8_t RhythmKey(uint8_t key) const { return keys_[key & 0x7F]; }

  // Rewrites a message for a General MIDI synthesizer: a program change outside the rhythm
  // channel names the GM program, a note (on, off, pressure) on the rhythm channel the GM drum.
  // False when the message is to be dropped: a note on a rhythm key without a sound, and the
  // GS messages, which an MT-32 ignores. A fixed table: nothing allocates, nothing waits.
  bool Map(MidiMessage& message) const;

 private:
  std::array<uint8_t, 128> keys_{};
};

}  // namespace pc
