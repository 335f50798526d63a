// Where the MPU-401 interfaces' MIDI goes on this computer, told in words for a user who is
// choosing a sound device: the embedded synthesizer, the ALSA or JACK port NOTEWRIGHT_MIDI_OUT
// names, or nothing. Found as the sound devices find it, without opening any of them.
#pragma once

#include <string>

namespace pc {

inline constexpr const char* kNoMidiDestination = "none found";

// `midiOut` and `soundFont` as NOTEWRIGHT_MIDI_OUT and NOTEWRIGHT_SOUNDFONT hold them.
// "the embedded synthesizer", "the ALSA port <name>", "the JACK port <name>", or
// kNoMidiDestination when nothing would answer (a SoundFont that cannot be read, no
// sequencer or server, no port of that name, "none", a value that is not understood).
// Asks a running JACK server but never starts one; the libraries' own messages stay quiet.
std::string DescribeMidiDestination(const std::string& midiOut, const std::string& soundFont);

}  // namespace pc
