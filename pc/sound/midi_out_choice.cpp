/*
 * Splits a setting into a kind and an optional port name, and reads the mixer's base out of
 * BLASTER. No port is looked up here, so a name that matches nothing still parses. Input that is
 * not understood gives kind None with a problem text, or the default base.
 */
#include "pc/sound/midi_out_choice.h"

namespace pc {

MidiOutChoice ParseMidiOut(const std::string& value) {
  MidiOutChoice choice;
  // Only the first colon splits: "jack:system:midi_1" gives the name "system:midi_1". Without a
  // colon the kind is the whole value.
  std::string kind = value.substr(0, value.find(':'));
  bool hasName = kind.size() < value.size();
  std::string name = hasName ? value.substr(kind.size() + 1) : std::string();
  if ((kind.empty() || kind == "synth") && !hasName) {
    choice.kind = MidiOutKind::Synth;
  } else if (kind == "alsa") {
    choice.kind = MidiOutKind::Alsa;
    choice.portName = name;
  } else if (kind == "jack") {
    choice.kind = MidiOutKind::Jack;
    choice.portName = name;
  } else if (kind == "none" && !hasName) {
    choice.kind = MidiOutKind::None;
  } else {
    choice.kind = MidiOutKind::None;
    choice.problem = "NOTEWRIGHT_MIDI_OUT=\"" + value +
                     "\" is not understood (use synth, alsa, alsa:PORT, jack, jack:PORT or none);"
                     " MIDI goes nowhere.";
  }
  return choice;
}

MidiOutChoice ParseMidiIn(const std::string& value) {
  MidiOutChoice choice;
  // Set first, because a fresh choice says Synth.
  choice.kind = MidiOutKind::None;
  if (value.empty()) return choice;
  std::string kind = value.substr(0, value.find(':'));
  std::string name = kind.size() < value.size() ? value.substr(kind.size() + 1) : std::string();
  if (kind == "jack" || kind == "alsa") {
    choice.kind = kind == "jack" ? MidiOutKind::Jack : MidiOutKind::Alsa;
    choice.portName = name;
  } else {
    choice.problem =
        "NOTEWRIGHT_MIDI_IN=\"" + value +
        "\" is not understood (use jack, jack:PORT, alsa or alsa:PORT); no MIDI input.";
  }
  return choice;
}

// "A240" gives 0x200 + 0x10 * 4 = 0x240; what follows the second digit is not looked at.
uint16_t MixerBaseFromBlaster(const std::string& blaster) {
  std::size_t at = blaster.find('A');
  if (at == std::string::npos || at + 2 >= blaster.size() || blaster[at + 1] != '2') {
    return kDefaultMixerBase;
  }
  char digit = blaster[at + 2];
  if (digit < '0' || digit > '9') return kDefaultMixerBase;
  return uint16_t(0x200 + 0x10 * (digit & 0x0F));
}

}  // namespace pc
