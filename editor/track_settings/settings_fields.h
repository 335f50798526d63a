// The five fields of the track-settings mode and the arithmetic of their keys: hexadecimal
// entry under each field's mask, the steps of + and -, the star flag.
#pragma once

#include <cstdint>

#include "song/song_header.h"

namespace editor {

// `settingsField`: the order of the fields on screen, row by row.
enum class SettingsField : uint8_t { Instrument = 0, Velocity, Reverb, Chorus, Pan };
inline constexpr int kSettingsFields = 5;

song::TrackSetting SettingOf(SettingsField field);
// 0xFF for the instrument, which takes any byte; 0x7F for the others, whose bit 7 stays.
uint8_t EntryMask(SettingsField field);

// The byte after typing hexadecimal digit `digit` (0..15) into a field holding `old`: the old
// value shifted up a digit in 8 bits, the new digit below, under the mask; a field under mask
// 0x7F keeps its bit 7, so the velocity keeps its star.
uint8_t EnterDigit(SettingsField field, uint8_t old, int digit);

// The bytes after - and +. The instrument steps within 0..`lastInstrument` or within the drum
// sets and stops at their ends; the others wrap around 0..127, the velocity keeping its star.
uint8_t StepDown(SettingsField field, uint8_t old);
uint8_t StepUp(SettingsField field, uint8_t old, uint8_t lastInstrument);

// Down and Up between the rows of fields (Up from the top row leaves the mode: -1).
int FieldBelow(int field);
int FieldAbove(int field);

}  // namespace editor
