/*
 * Recognises one fixed 11-byte SysEx form and turns it into FluidSynth effect settings.
 * DecodeGsMacro reduces the bytes to a kind and a table index; ApplyGsMacro then writes that table
 * row to the synthesizer. Nothing is kept between messages.
 */
#include "pc/sound/synth/gs_effects.h"

#include <fluidsynth.h>

namespace pc {
namespace {

constexpr uint8_t kRoland = 0x41;
constexpr uint8_t kGsModel = 0x42;
constexpr uint8_t kDataSet = 0x12;
constexpr uint8_t kAllDevices = 0x7F;
constexpr uint8_t kReverbMacroAddress = 0x30;
constexpr uint8_t kChorusMacroAddress = 0x38;
constexpr int kMacroMessageLength = 11;

}  // namespace

uint8_t RolandChecksum(const uint8_t* first, int count) {
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += first[i];
  // The outer modulo turns 128 into 0, keeping the result in seven bits: 40 01 38 07 sums to 128
  // and gives 0, while 40 01 30 04 sums to 117 and gives 11.
  return uint8_t((128 - sum % 128) % 128);
}

bool DecodeGsMacro(const uint8_t* bytes, int length, int deviceId, GsMacro& out) {
  // Must come first: the checks below read up to bytes[10].
  if (length != kMacroMessageLength) return false;
  if (bytes[0] != 0xF0 || bytes[1] != kRoland || bytes[3] != kGsModel || bytes[4] != kDataSet ||
      bytes[10] != 0xF7)
    return false;
  if (bytes[2] != deviceId && bytes[2] != kAllDevices) return false;
  if (bytes[5] != 0x40 || bytes[6] != 0x01) return false;
  // A GS module refuses data whose checksum does not match; 0 is a valid checksum.
  if (RolandChecksum(bytes + 5, 4) != bytes[9]) return false;
  int type = bytes[8];
  // ApplyGsMacro indexes its eight-entry tables with this value unchecked, so the bound is kept
  // here.
  if (type > 7) return false;
  if (bytes[7] == kReverbMacroAddress) {
    out = GsMacro{GsMacroKind::Reverb, type};
    return true;
  }
  if (bytes[7] == kChorusMacroAddress) {
    out = GsMacro{GsMacroKind::Chorus, type};
    return true;
  }
  // Another parameter in the same block: out stays untouched and EmbeddedSynth::ApplySysEx goes on
  // to offer the message to FluidSynth.
  return false;
}

void ApplyGsMacro(fluid_synth_t* synth, const GsMacro& macro) {
  constexpr int kAllGroups = -1;
  if (macro.kind == GsMacroKind::Reverb) {
    const ReverbSetting& r = kGsReverbMacros[macro.type];
    fluid_synth_set_reverb_group_roomsize(synth, kAllGroups, r.roomSize);
    fluid_synth_set_reverb_group_damp(synth, kAllGroups, r.damping);
    fluid_synth_set_reverb_group_width(synth, kAllGroups, r.width);
    fluid_synth_set_reverb_group_level(synth, kAllGroups, r.level);
  } else {
    const ChorusSetting& c = kGsChorusMacros[macro.type];
    fluid_synth_set_chorus_group_nr(synth, kAllGroups, c.voices);
    fluid_synth_set_chorus_group_level(synth, kAllGroups, c.level);
    fluid_synth_set_chorus_group_speed(synth, kAllGroups, c.speedHz);
    fluid_synth_set_chorus_group_depth(synth, kAllGroups, c.depthMs);
    fluid_synth_set_chorus_group_type(synth, kAllGroups, c.waveform);
  }
}

}  // namespace pc
