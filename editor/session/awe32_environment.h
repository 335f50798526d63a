// The AWE32 path's checks of the environment: SOUND names the directory of the card's utility,
// BLASTER's P and A fields give the MPU-401 port and the Sound Blaster base.
#pragma once

#include <cstdint>
#include <string>

#include "pc/memory.h"

namespace editor {

struct Awe32Environment {
  bool ok = false;
  uint16_t mpuPort = 0x330;
  uint16_t mixerBase = 0x220;
  std::string utilityPath;  // the SOUND value (at most 64 characters) + "\AWEUTIL.COM"
};

// Reads the environment block that the word at offset 0x2C of the program segment prefix names.
Awe32Environment CheckAwe32Environment(const pc::Memory& memory, pc::Segment psp);

}  // namespace editor
