// The editor's options, read from the DOS command tail into the MIDI mode.
#pragma once

#include <cstdint>

#include "song/midi_mode.h"

namespace editor {

struct CommandLineResult {
  bool malformed = false;  // a port option without its digit and "0": "WHAT???"
  song::MidiMode mode;
};

// `tail` points at the command tail's length byte (offset 0x80 of the program segment prefix);
// the text follows it.
CommandLineResult ParseCommandLine(const uint8_t* tail);

}  // namespace editor
