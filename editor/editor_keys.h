// The keys the editor's three key loops (the structure, the pattern and the track settings)
// share, the value a hex digit key types, and the state of the Shift keys.
#pragma once

#include <cstdint>

namespace editor {

struct Editor;

inline constexpr uint8_t kCharTab = 0x09;
inline constexpr uint8_t kCharCtrlEnter = 0x0A;
inline constexpr uint8_t kScanShiftTab = 0x0F;
inline constexpr uint8_t kScanF1 = 0x3B;
inline constexpr uint8_t kScanF2 = 0x3C;
inline constexpr uint8_t kScanIns = 0x52;

// 0..15 for the keys 0-9 and a-f, -1 for any other: the editors take lower-case digits only.
inline constexpr int HexKeyValue(uint8_t character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  return -1;
}

// A Shift key is down at this moment (the BIOS's extended shift state).
bool ShiftHeld(const Editor& editor);

}  // namespace editor
