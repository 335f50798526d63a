// NOTEWRIGHT_MIDI_OUT and BLASTER as the sound hardware reads them.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

enum class MidiOutKind { Synth, Alsa, Jack, None };

struct MidiOutChoice {
  MidiOutKind kind = MidiOutKind::Synth;
  std::string portName;  // part of the destination port's name; "" for none given
  std::string problem;   // set when the value was not understood (kind is then kNone)
};

// "" or "synth", "alsa[:NAME]", "jack[:NAME]", "none"; anything else is a problem.
MidiOutChoice ParseMidiOut(const std::string& value);

// A destination port is the first one whose name contains the NAME part of the value.
inline bool MidiPortMatches(const std::string& portName, const std::string& name) {
  return portName.find(name) != std::string::npos;
}

inline constexpr uint16_t kDefaultMixerBase = 0x220;

// The card's base from BLASTER's A field, read as the editor reads it: the first "A" must be
// followed by "2" and a digit. Without such a field the card sits at its factory base 0x220.
uint16_t MixerBaseFromBlaster(const std::string& blaster);

}  // namespace pc
