// NOTEWRIGHT_MIDI_OUT, NOTEWRIGHT_MIDI_IN and BLASTER as the sound hardware reads them.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

enum class MidiOutKind { Synth, Alsa, Jack, None };

struct MidiOutChoice {
  MidiOutKind kind = MidiOutKind::Synth;
  std::string portName;  // the destination port's name or a part of it; "" for none given
  std::string problem;   // set when the value was not understood (kind is then kNone)
};

// "" or "synth", "alsa[:NAME]", "jack[:NAME]", "none"; anything else is a problem.
MidiOutChoice ParseMidiOut(const std::string& value);

// NOTEWRIGHT_MIDI_IN: "" (no MIDI input: the design's program, which reads none),
// "jack[:NAME]" or "alsa[:NAME]", NAME a source port's name or a part of it. Anything else is a
// problem, and there is no input. The kind is None, Jack or Alsa.
MidiOutChoice ParseMidiIn(const std::string& value);

inline constexpr uint16_t kDefaultMixerBase = 0x220;

// The card's base from BLASTER's A field, read as the editor reads it: the first "A" must be
// followed by "2" and a digit. Without such a field the card sits at its factory base 0x220.
uint16_t MixerBaseFromBlaster(const std::string& blaster);

}  // namespace pc
