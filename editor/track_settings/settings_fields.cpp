/*
 * Turns the byte a settings field holds and a key into the byte or field index that follows,
 * without touching the editor. The mode reads the current byte, passes it through one of these
 * functions and writes the result back. Bit 7 of a velocity travels through entry and steps
 * unchanged.
 */
#include "editor/track_settings/settings_fields.h"

#include "song/cell_encoding.h"
#include "song/instrument_tables.h"

namespace editor {

namespace {

constexpr uint8_t kLastDrumSet = song::kFirstDrumSet + song::kDrumSetCount - 1;  // 0xF8

// Masking makes the ends meet: -1 becomes 127 and 128 becomes 0.
uint8_t Wrapped(int value) {
  return uint8_t(value & song::kVelocityMask);
}

}  // namespace

song::TrackSetting SettingOf(SettingsField field) {
  switch (field) {
    case SettingsField::Instrument:
      return song::TrackSetting::Instrument;
    case SettingsField::Velocity:
      return song::TrackSetting::Velocity;
    case SettingsField::Reverb:
      return song::TrackSetting::Reverb;
    case SettingsField::Chorus:
      return song::TrackSetting::Chorus;
    case SettingsField::Pan:
      break;
  }
  return song::TrackSetting::Pan;
}

uint8_t EntryMask(SettingsField field) {
  return field == SettingsField::Instrument ? 0xFF : 0x7F;
}

uint8_t EnterDigit(SettingsField field, uint8_t old, int digit) {
  const uint8_t mask = EntryMask(field);
  // Older digits fall off the top. Velocity 0xC5 with digit 3 gives 0x53 here, and the next line
  // puts bit 7 back for 0xD3.
  const uint8_t shifted = uint8_t(uint8_t(old * 16) + digit);
  return uint8_t((shifted & mask) | (old & ~mask));
}

uint8_t StepDown(SettingsField field, uint8_t old) {
  switch (field) {
    case SettingsField::Instrument:
      // A track without an instrument has nothing below it: - leaves it so (one step lower
      // would be 0xFE, a byte no list shows and the player would not know).
      if (old == 0 || old == song::kFirstDrumSet || old == song::kNoInstrument) return old;
      return uint8_t(old - 1);
    case SettingsField::Velocity:
      return uint8_t(Wrapped((old & song::kVelocityMask) - 1) | (old & song::kVelocityStarFlag));
    default:
      return Wrapped(old - 1);
  }
}

uint8_t StepUp(SettingsField field, uint8_t old, uint8_t lastInstrument) {
  switch (field) {
    case SettingsField::Instrument:
      // 0xFF steps over to 0, the first instrument.
      if (old == lastInstrument || old == kLastDrumSet) return old;
      // The sum is cut to 8 bits, which is what takes 0xFF to 0.
      return uint8_t(old + 1);
    case SettingsField::Velocity:
      return uint8_t(Wrapped((old & song::kVelocityMask) + 1) | (old & song::kVelocityStarFlag));
    default:
      return Wrapped(old + 1);
  }
}

int FieldBelow(int field) {
  // The rows are 0 1, 2 3 and 4 alone, so 3 + 2 is held at 4 and 4 stays put.
  return field + 2 > 4 ? 4 : field + 2;
}

int FieldAbove(int field) {
  if (field <= 1) return -1;
  return field == 4 ? 2 : field - 2;
}

}  // namespace editor
