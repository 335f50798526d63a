// The Roland GS reverb and chorus macro messages, which FluidSynth ignores (and it drops any
// Roland message whose checksum is 0): decoded here and turned into FluidSynth reverb and
// chorus parameters from the table in gs_effect_table.cpp.
#pragma once

#include <array>
#include <cstdint>

struct _fluid_synth_t;

namespace pc {

struct ReverbSetting {
  double roomSize = 0;  // FluidSynth ranges: 0..1
  double damping = 0;   // 0..1
  double width = 0;     // 0..100
  double level = 0;     // 0..1
};

struct ChorusSetting {
  int voices = 0;      // 0..99
  double level = 0;    // 0..10
  double speedHz = 0;  // 0.1..5
  double depthMs = 0;  // 0..256
  int waveform = 0;    // FLUID_CHORUS_MOD_SINE (0) or _TRIANGLE (1)
};

// Indexed by the macro type 0..7: Room 1, Room 2, Room 3, Hall 1, Hall 2, Plate, Delay,
// Panning Delay.
extern const std::array<ReverbSetting, 8> kGsReverbMacros;
// Chorus 1..4, Feedback Chorus, Flanger, Short Delay, Short Delay Feedback.
extern const std::array<ChorusSetting, 8> kGsChorusMacros;

enum class GsMacroKind { Reverb, Chorus };

struct GsMacro {
  GsMacroKind kind = GsMacroKind::Reverb;
  int type = 0;
};

// F0 41 dd 42 12 40 01 30|38 tt cs F7 with dd the synthesizer's device id (or 7F, all
// devices), tt 0..7 and cs the Roland checksum of the address and data bytes. False for
// anything else, a bad checksum included.
bool DecodeGsMacro(const uint8_t* bytes, int length, int deviceId, GsMacro& out);

// The Roland checksum of bytes [first, first + count).
uint8_t RolandChecksum(const uint8_t* first, int count);

// One setting per macro, applied to every effect group.
void ApplyGsMacro(_fluid_synth_t* synth, const GsMacro& macro);

}  // namespace pc
