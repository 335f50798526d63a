// The AWE32 path's checks of the environment: SOUND names the directory of the card's utility,
// BLASTER's P and A fields give the MPU-401 port and the Sound Blaster base.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The value of one variable of that environment block, when it is set.
std::optional<std::string> EnvironmentValue(const pc::Memory& memory, pc::Segment psp,
                                            std::string_view name);

}  // namespace editor
