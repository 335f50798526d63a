#include "pc/terminal_key_strokes.h"

#include <array>
#include <span>

namespace pc {
namespace {

// The stand-ins, in the order the README lists them.
constexpr std::array<TerminalKeyAlternative, 13> kAlternatives{{
    {{NamedKey::None, 'j', kCtrl},
     {NamedKey::Enter, 0, kCtrl},
     false,
     "most terminals send Ctrl+Enter as Enter"},
    {{NamedKey::Ins, 0, kAlt},
     {NamedKey::Ins, 0, kLeftShift},
     false,
     "terminals paste on Shift+Ins"},
    {{NamedKey::Del, 0, kAlt},
     {NamedKey::Del, 0, kLeftShift},
     false,
     "the linux console sends Shift+Del as Del"},
    {{NamedKey::Home, 0, kAlt},
     {NamedKey::Home, 0, kLeftShift},
     false,
     "terminals scroll their history on Shift+Home"},
    {{NamedKey::End, 0, kAlt},
     {NamedKey::End, 0, kLeftShift},
     false,
     "terminals scroll their history on Shift+End"},
    {{NamedKey::PgUp, 0, kAlt},
     {NamedKey::PgUp, 0, kLeftShift},
     false,
     "terminals scroll their history on Shift+PgUp"},
    {{NamedKey::PgDn, 0, kAlt},
     {NamedKey::PgDn, 0, kLeftShift},
     false,
     "terminals scroll their history on Shift+PgDn"},
    {{NamedKey::Up, 0, kAlt},
     {NamedKey::Up, 0, kLeftShift},
     false,
     "the linux console sends Shift+Up as Up"},
    {{NamedKey::Down, 0, kAlt},
     {NamedKey::Down, 0, kLeftShift},
     false,
     "the linux console sends Shift+Down as Down"},
    {{NamedKey::Left, 0, kAlt},
     {NamedKey::Left, 0, kLeftShift},
     false,
     "the linux console sends Shift+Left as Left"},
    {{NamedKey::Right, 0, kAlt},
     {NamedKey::Right, 0, kLeftShift},
     false,
     "the linux console sends Shift+Right as Right"},
    {{NamedKey::F11, 0, 0}, {NamedKey::F1, 0, kLeftShift}, true, "rxvt sends Shift+F1 as F11"},
    {{NamedKey::F12, 0, 0}, {NamedKey::F2, 0, kLeftShift}, true, "rxvt sends Shift+F2 as F12"},
}};

}  // namespace

std::span<const TerminalKeyAlternative> TerminalKeyAlternatives() {
  return kAlternatives;
}

namespace terminal_strokes {

using Kind = TerminalKeyEvent::Kind;

bool Same(const KeyPress& a, const KeyPress& b) {
  return a.key == b.key && a.character == b.character && a.modifiers == b.modifiers;
}

uint8_t ModifiersOf(int param) {
  int bits = param > 0 ? param - 1 : 0;
  uint8_t modifiers = 0;
  if (bits & kModShift) modifiers |= kLeftShift;
  if (bits & kModAlt) modifiers |= kAlt;
  if (bits & kModCtrl) modifiers |= kCtrl;
  return modifiers;
}

TerminalKeyEvent::Kind KindOf(int eventType) {
  if (eventType == 2) return Kind::Repeat;
  if (eventType == 3) return Kind::Release;
  return Kind::Press;
}

uint16_t NamedHostKey(NamedKey key) {
  return uint16_t(kNamedHostKeys + int(key));
}

// The US keyboard's shifted characters and the unshifted character of each one's key, found
// from the key table so that the two never disagree.
struct UsLayout {
  std::array<char, 128> unshifted{};
  std::array<bool, 128> shifted{};
};

const UsLayout& Us() {
  static const UsLayout layout = [] {
    UsLayout l;
    for (int c = 0x21; c < 0x7F; ++c) {
      std::optional<BiosKey> plain = BiosPairFor({NamedKey::None, char(c), 0});
      std::optional<BiosKey> withShift = BiosPairFor({NamedKey::None, char(c), kLeftShift});
      if (!plain || !withShift) continue;
      l.shifted[c] = withShift->character == c;
      if (l.shifted[c]) continue;
      l.unshifted[c] = char(c);
      l.unshifted[uint8_t(withShift->character)] = char(c);
    }
    return l;
  }();
  return layout;
}

char UsPlace(int c) {
  return c > 0x20 && c < 0x7F ? Us().unshifted[c] : 0;
}

bool UsShifted(int c) {
  return c > 0x20 && c < 0x7F && Us().shifted[c];
}

TerminalStroke Named(NamedKey key, uint8_t modifiers) {
  TerminalStroke s;
  s.key = key;
  s.modifiers = modifiers;
  s.heldFlags = modifiers;
  return s;
}

// A character typed as text: Shift is in the character already, as the window takes it.
TerminalStroke Typed(char c) {
  TerminalStroke s;
  s.character = c;
  s.usPosition = UsPlace(c);
  s.heldFlags = UsShifted(c) ? kLeftShift : 0;
  return s;
}

// Alt and the key, as a combination: the window takes its pair from the key, not from text.
TerminalStroke WithAlt(TerminalStroke s) {
  s.modifiers |= kAlt;
  s.heldFlags |= kAlt;
  if (UsShifted(s.character)) s.heldFlags |= kLeftShift;
  s.usPosition = 0;
  return s;
}

// A key of the keypad that types a character: its place is its own, and it needs no Shift.
TerminalStroke KeypadCharacter(char c) {
  TerminalStroke s;
  s.character = c;
  s.usPosition = c;
  return s;
}

TerminalStroke CtrlCharacter(char c) {
  TerminalStroke s;
  s.character = c;
  s.modifiers = kCtrl;
  s.heldFlags = kCtrl;
  return s;
}

// The key of a C0 control byte. Tab, Enter, Backspace and Esc send the same bytes as Ctrl+I,
// Ctrl+M, Ctrl+H and Ctrl+[; the keys win. NUL is Ctrl+Space (or Ctrl+2, which the editor
// gives no meaning).
TerminalStroke ControlStroke(uint8_t byte) {
  switch (byte) {
    case 0x00:
      return Named(NamedKey::Space, kCtrl);
    case 0x08:
      return Named(NamedKey::Backspace);
    case 0x09:
      return Named(NamedKey::Tab);
    case 0x0D:
      return Named(NamedKey::Enter);
    case 0x1B:
      return Named(NamedKey::Esc);
    case 0x1C:
      return CtrlCharacter('\\');
    case 0x1D:
      return CtrlCharacter(']');
    case 0x1E:
      return CtrlCharacter('6');
    case 0x1F:
      return CtrlCharacter('-');
    default:
      return CtrlCharacter(char('a' + byte - 1));
  }
}

// The named key of a final byte of xterm's CSI 1;m X and SS3 X forms.
std::optional<NamedKey> LetterKey(char final) {
  switch (final) {
    case 'A':
      return NamedKey::Up;
    case 'B':
      return NamedKey::Down;
    case 'C':
      return NamedKey::Right;
    case 'D':
      return NamedKey::Left;
    case 'H':
      return NamedKey::Home;
    case 'F':
      return NamedKey::End;
    case 'P':
      return NamedKey::F1;
    case 'Q':
      return NamedKey::F2;
    case 'R':
      return NamedKey::F3;
    case 'S':
      return NamedKey::F4;
    default:
      return std::nullopt;
  }
}

// The keys of the VT220 CSI n ~ numbers (and rxvt's n $ / n ^ / n @). F13 .. F20, which no PC
// keyboard has, are Shift with the function keys: rxvt sends Shift+F1 .. Shift+F10 as F11 ..
// F20, the linux console's own keymap Shift+F1 .. Shift+F8 as F13 .. F20.
std::optional<TerminalStroke> TildeKey(int number, bool linuxConsole) {
  switch (number) {
    case 1:
    case 7:
      return Named(NamedKey::Home);
    case 2:
      return Named(NamedKey::Ins);
    case 3:
      return Named(NamedKey::Del);
    case 4:
    case 8:
      return Named(NamedKey::End);
    case 5:
      return Named(NamedKey::PgUp);
    case 6:
      return Named(NamedKey::PgDn);
    case 23:
      return Named(NamedKey::F11);
    case 24:
      return Named(NamedKey::F12);
    default:
      break;
  }
  if (number >= 11 && number <= 15) return Named(NamedKey(int(NamedKey::F1) + number - 11));
  if (number >= 17 && number <= 21) return Named(NamedKey(int(NamedKey::F6) + number - 17));
  constexpr std::array<int, 8> kF13ToF20{25, 26, 28, 29, 31, 32, 33, 34};
  const NamedKey first = linuxConsole ? NamedKey::F1 : NamedKey::F3;
  for (size_t i = 0; i < kF13ToF20.size(); ++i) {
    if (kF13ToF20[i] == number) return Named(NamedKey(int(first) + int(i)), kLeftShift);
  }
  return std::nullopt;
}

std::optional<TerminalStroke> KeypadKey(int code) {
  TerminalStroke s;
  int index = code - kKittyKeypad0;
  constexpr std::string_view kCharacters = "0123456789./*-+\n=,";
  constexpr std::array<NamedKey, 10> kNavigation{
      NamedKey::Left, NamedKey::Right, NamedKey::Up,  NamedKey::Down, NamedKey::PgUp,
      NamedKey::PgDn, NamedKey::Home,  NamedKey::End, NamedKey::Ins,  NamedKey::Del};
  if (index < int(kCharacters.size())) {
    char c = kCharacters[size_t(index)];
    s = c == '\n' ? Named(NamedKey::Enter) : KeypadCharacter(c);
  } else {
    s = Named(kNavigation[size_t(index) - kCharacters.size()]);
  }
  s.hostKey = uint16_t(kKeypadHostKeys + index);
  return s;
}

// The key a kitty or modifyOtherKeys key number names, with the key's place.
std::optional<TerminalStroke> CodeKey(int code, int base) {
  std::optional<TerminalStroke> s;
  switch (code) {
    case 27:
      s = Named(NamedKey::Esc);
      break;
    case 13:
      s = Named(NamedKey::Enter);
      break;
    case 9:
      s = Named(NamedKey::Tab);
      break;
    case 8:
    case 127:
      s = Named(NamedKey::Backspace);
      break;
    case 32:
      s = Named(NamedKey::Space);
      break;
    default:
      break;
  }
  if (s) {
    s->hostKey = NamedHostKey(s->key);
    return s;
  }
  if (code >= kKittyKeypad0 && code <= kKittyKeypadLast) return KeypadKey(code);
  char place = UsPlace(base) ? UsPlace(base) : UsPlace(code);
  if (code > 0x20 && code < 0x7F) {
    s = TerminalStroke{};
    s->character = char(code);
    s->usPosition = place;
    s->hostKey = uint16_t(place);
    return s;
  }
  if (code < 0x80 || code >= kKittyFirstFunctional) return std::nullopt;
  // A key of another layout with a character beyond ASCII: known by its US place, when the
  // terminal tells it (the kitty protocol's base layout key).
  s = TerminalStroke{};
  s->placeOnly = true;
  s->usPosition = place;
  s->hostKey = place ? uint16_t(place) : uint16_t(kLayoutHostKeys + code % kLayoutHostKeyCount);
  return s;
}

}  // namespace terminal_strokes
}  // namespace pc
