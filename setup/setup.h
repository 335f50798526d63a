// Everything the setup program owns for its one run: it asks which sound device is installed
// and, for the MPU-401 based ones, the interface's address, and writes the launcher batch file.
#pragma once

#include <cstdint>
#include <string>

#include "pc/machine.h"
#include "ui/toolkit.h"

namespace setup {

struct Setup {
  explicit Setup(pc::Machine& machine);
  Setup(const Setup&) = delete;
  Setup& operator=(const Setup&) = delete;

  pc::Machine& machine;
  ui::UiToolkit toolkit;
  uint8_t startVideoMode = 0;
  uint8_t startVerifyFlag = 0;
};

// The program: one pass from the device menu to the farewell. Never returns.
[[noreturn]] void RunSetup(Setup& setup);
// The end: restores the video mode and the verify flag, says goodbye. Never returns; the fatal
// error box ends the program here too.
[[noreturn]] void EndSetup(Setup& setup);

// The read-only line under the address form: where this computer sends the MIDI of every
// MPU-401 address, as the program's NOTEWRIGHT_MIDI_OUT and NOTEWRIGHT_SOUNDFONT choose it.
std::string MidiDestinationLine(const pc::Machine& machine);

}  // namespace setup
