// The BIOS (character, scan code) pairs a US enhanced keyboard produces, for every key and
// Shift/Ctrl/Alt combination. The window front-end maps host keys through it, the script driver
// maps key names through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/keyboard.h"

namespace pc {

enum class NamedKey : uint8_t {
  None,  // a printable character key, given by its unshifted character
  Esc,
  Enter,
  Tab,
  Backspace,
  Space,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

struct KeyPress {
  NamedKey key = NamedKey::None;
  char character = 0;     // with NamedKey::None: the character as typed ('a', 'A', '?', '=')
  uint8_t modifiers = 0;  // ShiftFlag bits: kLeftShift (Shift), kCtrl, kAlt
};

// The pair the BIOS queues for the keystroke, with heldFlags = the keystroke's modifiers; no
// value for a combination the BIOS swallows (Ctrl+Alt+Del and the like).
std::optional<BiosKey> BiosPairFor(const KeyPress& press);

// "Esc", "F1", "PgUp" ... (case-sensitive, as the script driver writes them).
std::optional<NamedKey> NamedKeyFromName(std::string_view name);

}  // namespace pc
