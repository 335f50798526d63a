// NOTEWRIGHT_MIDI_OUT and BLASTER as the sound hardware reads them.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

enum class MidiOutKind { kSynth, kAlsa, kJack, kNone };

struct MidiOutChoice {
  MidiOutKind kind = MidiOutKind::kSynth;
  std::string portName;  // part of the destination port's name; "" for none given
  std::string problem;   // set when the value was not understood (kind is then kNone)
};

// "" or "synth", "alsa[:NAME]", "jack[:NAME]", "none"; anything else is a problem.
MidiOutChoice ParseMidiOut(const std::string& value);

inline constexpr uint16_t kDefaultMixerBase = 0x220;

// The card's base from BLASTER's A field, read as the editor reads it: the first "A" must be
// followed by "2" and a digit. Without such a field the card sits at its factory base 0x220.
uint16_t MixerBaseFromBlaster(const std::string& blaster);

}  // namespace pc
