// The output environment chosen at start-up; fixed once, read everywhere.
#pragma once

#include <cstdint>

namespace song {

enum class InstrumentSet : uint16_t { GS = 0, GM = 1, MT32 = 2 };

struct MidiMode {
  uint8_t useMpu = 0;  // 0: AWE32 path, 1: external MPU-401
  uint16_t mpuPort = 0x330;
  uint16_t mixerBase = 0x220;
  InstrumentSet instrumentSet = InstrumentSet::GS;
  uint16_t gmMode = 0;  // 0 with the GS set, 1 otherwise
  uint16_t highestInstrument = 188;
};

}  // namespace song
