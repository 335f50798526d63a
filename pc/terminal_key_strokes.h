// What the terminal's bytes, sequence numbers and key codes stand for: the keystroke of the US
// keyboard each names, before the decoder knows what else is held with it. The decoder's tables,
// and the stand-ins for the combinations a terminal cannot send.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/keys.h"
#include "pc/terminal_keys.h"

namespace pc {

struct TerminalStroke {
  NamedKey key = NamedKey::None;
  char character = 0;     // with NamedKey::None
  uint8_t modifiers = 0;  // as the key table takes them: kLeftShift, kCtrl, kAlt
  TerminalKeyEvent::Kind kind = TerminalKeyEvent::Kind::Press;
  uint8_t heldFlags = 0;    // the modifiers held for the keystroke (Shift by its side)
  bool flagsKnown = false;  // heldFlags are what the terminal says is held
  bool placeOnly = false;   // a character beyond ASCII: its US place alone
  char usPosition = 0;
  uint16_t hostKey = 0;  // 0 unless the terminal reports this key's release
};

namespace terminal_strokes {

// xterm's and kitty's modifier parameter: 1 + bits (Shift 1, Alt 2, Ctrl 4; the rest, Super,
// Hyper, Meta and the lock keys, the PC keyboard does not have).
constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4;
uint8_t ModifiersOf(int param);
// Kitty's event type (1 press, 2 repeat, 3 release).
TerminalKeyEvent::Kind KindOf(int eventType);

// Physical key numbers (BiosKey::hostKey): a character key by its unshifted US character, the
// named keys, the keypad and the modifier keys above them, keys of other layouts at the top.
constexpr uint16_t kNamedHostKeys = 128;
constexpr uint16_t kKeypadHostKeys = 160;
constexpr uint16_t kModifierHostKeys = 200;
constexpr uint16_t kLayoutHostKeys = 700, kLayoutHostKeyCount = 300;
uint16_t NamedHostKey(NamedKey key);

// The kitty protocol's numbers for keys beyond the characters.
constexpr int kKittyKeypad0 = 57399, kKittyKeypadLast = 57426;
constexpr int kKittyLeftShift = 57441, kKittyRightMeta = 57452;
constexpr int kKittyFirstFunctional = 57344;

bool Same(const KeyPress& a, const KeyPress& b);
TerminalStroke Named(NamedKey key, uint8_t modifiers = 0);
// A character typed as text: Shift is in the character already, as the window takes it.
TerminalStroke Typed(char c);
// Alt and the key, as a combination: the window takes its pair from the key, not from text.
TerminalStroke WithAlt(TerminalStroke s);
// A key of the keypad that types a character: its place is its own, and it needs no Shift.
TerminalStroke KeypadCharacter(char c);
// The key of a C0 control byte.
TerminalStroke ControlStroke(uint8_t byte);
// The named key of a final byte of xterm's CSI 1;m X and SS3 X forms.
std::optional<NamedKey> LetterKey(char final);
// The keys of the VT220 CSI n ~ numbers (and rxvt's n $ / n ^ / n @).
std::optional<TerminalStroke> TildeKey(int number, bool linuxConsole);
// The key a kitty or modifyOtherKeys key number names, with the key's place.
std::optional<TerminalStroke> CodeKey(int code, int base);

}  // namespace terminal_strokes
}  // namespace pc
