// Starts a DOS program on a machine built from the host environment: the process's arguments
// and environment become the program's command tail and environment block, the sound devices
// come from NOTEWRIGHT_MIDI_OUT, NOTEWRIGHT_SOUNDFONT and BLASTER, and the display is a window,
// or the script driver when NOTEWRIGHT_DRIVE names a script.
#pragma once

#include <cstdint>

namespace pc {

class Machine;

struct ProgramInfo {
  const char* name;               // for messages: "notewright: ..."
  int (*main)(Machine& machine);  // the program; its return value is the exit status
  uint16_t imageParagraphs;       // the program's own image in conventional memory
  // False for a program that plays nothing (the setup): no synthesizer, audio device or MIDI
  // port is opened for it, and none of their problems is reported.
  bool usesSound = true;
  // True when the program, as its command tail asks, names MT-32 timbres in its MIDI: the
  // embedded synthesizer then maps them to General MIDI sounds. Null: it never does.
  bool (*mt32Timbres)(Machine& machine) = nullptr;
};

// Runs the program to its end and returns the process exit status: the program's own (its
// return value or its DOS terminate), 0 when a driving script ran out while the program waited
// for a key, 1 when no window can be opened, 2 for a script that cannot be read or has a
// malformed line, 3 when a dump cannot be written.
int RunProgram(int argc, char** argv, const ProgramInfo& info);

}  // namespace pc
