// The setup's own texts: its screen, its questions and its farewell.
#pragma once

namespace setup::texts {

inline constexpr const char* kTitle = " Notewright V1.0 Setup";
// Right-aligned on the title row, ending in column 78 as the editor's title bar does.
inline constexpr const char* kMakersCredit = "(c) Amber Quarry 2026";
inline constexpr int kMakersCreditColumn = 58;

inline constexpr const char* kSelectDevice = "                      Please select sound device";
inline constexpr const char* kSetupMpu = "               Please setup Roland MPU401 Uart interface";

// One numeric field of one digit: the middle hex digit of the MPU-401 base port.
inline constexpr const char kAddressForm[] = " Enter address of MPU401; 03#0h \0\xFF";

// Printed through DOS on the way out: a line feed, then a carriage return.
inline constexpr const char* kFarewell = "Amber Quarry sends kisses...\n\r$";

// The read-only line under the address form.
inline constexpr const char* kMidiGoesTo = " MIDI goes to: ";

}  // namespace setup::texts
