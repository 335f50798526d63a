// How instrument bytes become MIDI programs and banks.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace song {

struct GsInstrument {
  uint8_t program = 0;
  uint8_t bank = 0;  // Bank Select MSB (controller 0)
};

inline constexpr int kGsInstrumentCount = 189;
inline constexpr int kDrumSetCount = 9;
inline constexpr uint8_t kFirstDrumSet = 0xF0;
inline constexpr uint8_t kNoInstrument = 0xFF;

extern const std::array<GsInstrument, kGsInstrumentCount> kGsInstrumentTable;
// The GS program of each drum set 0..8 (instrument bytes 0xF0..0xF8).
extern const std::array<uint8_t, kDrumSetCount> kDrumSetPrograms;
// The names of the drum-set list, item s standing for instrument byte 0xF0 + s.
extern const std::array<std::string_view, kDrumSetCount> kDrumSetNames;

inline constexpr bool IsDrumSet(uint8_t instrument) {
  return instrument >= kFirstDrumSet && instrument < kFirstDrumSet + kDrumSetCount;
}

}  // namespace song
