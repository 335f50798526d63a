#include "pc/terminal_keys.h"

#include <algorithm>
#include <array>
#include <optional>

#include "pc/terminal_key_strokes.h"

namespace pc {

namespace {

using Stroke = TerminalStroke;
using Kind = TerminalKeyEvent::Kind;
using terminal_strokes::CodeKey;
using terminal_strokes::ControlStroke;
using terminal_strokes::KeypadCharacter;
using terminal_strokes::KindOf;
using terminal_strokes::kKittyLeftShift;
using terminal_strokes::kKittyRightMeta;
using terminal_strokes::kModAlt;
using terminal_strokes::kModCtrl;
using terminal_strokes::kModifierHostKeys;
using terminal_strokes::kModShift;
using terminal_strokes::LetterKey;
using terminal_strokes::ModifiersOf;
using terminal_strokes::Named;
using terminal_strokes::NamedHostKey;
using terminal_strokes::Same;
using terminal_strokes::TildeKey;
using terminal_strokes::Typed;
using terminal_strokes::WithAlt;

constexpr char kEsc = 0x1B;

}  // namespace

// A CSI sequence's parts: an optional private marker, numeric parameters with their
// colon-separated parts, and the final byte.
struct TerminalKeyDecoder::Csi {
  static constexpr int kParams = 6, kParts = 4;
  char marker = 0;
  char final = 0;
  int count = 0;
  std::array<std::array<int, kParts>, kParams> params{};

  int Param(int index, int part, int fallback) const {
    if (index >= count) return fallback;
    int value = params[size_t(index)][size_t(part)];
    return value < 0 ? fallback : value;
  }
};

namespace {

using Csi = TerminalKeyDecoder::Csi;

constexpr size_t kLongestString = 4096;

}  // namespace

void TerminalKeyDecoder::Feed(std::string_view bytes, std::vector<TerminalKeyEvent>& out) {
  pending_.append(bytes);
  Drain(false, out);
}

void TerminalKeyDecoder::Flush(std::vector<TerminalKeyEvent>& out) {
  Drain(true, out);
}

void TerminalKeyDecoder::Drain(bool final, std::vector<TerminalKeyEvent>& out) {
  std::string_view rest = pending_;
  size_t taken = 0;
  while (taken < rest.size()) {
    size_t n = ParseOne(rest.substr(taken), final, out);
    if (n == 0) break;
    taken += n;
  }
  pending_.erase(0, taken);
}

size_t TerminalKeyDecoder::ParseOne(std::string_view bytes, bool final,
                                    std::vector<TerminalKeyEvent>& out) {
  if (bytes[0] == kEsc) return ParseEscape(bytes, final, out);
  return ParseText(bytes, final, out);
}

size_t TerminalKeyDecoder::ParseEscape(std::string_view bytes, bool final,
                                       std::vector<TerminalKeyEvent>& out) {
  if (bytes.size() == 1) {
    if (!final) return 0;
    Emit(Named(NamedKey::Esc), out);
    return 1;
  }
  switch (bytes[1]) {
    case '[':
      return ParseCsi(bytes, final, out);
    case 'O':
      return ParseSs3(bytes, final, out);
    case ']':
    case 'P':
    case '_':
      if (size_t n = ParseString(bytes, final); n != std::string_view::npos) return n;
      break;  // never finished: it was Alt and the key after ESC
    default:
      break;
  }
  // ESC in front of a key is how terminals without a better way send Alt; Alt+Esc is two ESC,
  // and a third is a key of its own.
  if (escapePrefix_) {
    Emit(Named(NamedKey::Esc), out);
    return 1;
  }
  escapePrefix_ = true;
  size_t n = ParseOne(bytes.substr(1), final, out);
  escapePrefix_ = false;
  return n == 0 ? 0 : n + 1;
}

size_t TerminalKeyDecoder::ParseString(std::string_view bytes, bool final) {
  // An OSC, DCS or APC string: a reply of the terminal, up to BEL or ESC backslash.
  for (size_t i = 2; i < bytes.size() && i < kLongestString; ++i) {
    if (bytes[i] == 0x07 && bytes[1] == ']') return i + 1;
    if (bytes[i] != kEsc) continue;
    if (i + 1 == bytes.size()) break;
    return bytes[i + 1] == '\\' ? i + 2 : i;
  }
  if (bytes.size() >= kLongestString) return kLongestString;
  return final ? std::string_view::npos : 0;
}

size_t TerminalKeyDecoder::ParseText(std::string_view bytes, bool final,
                                     std::vector<TerminalKeyEvent>& out) {
  const uint8_t byte = uint8_t(bytes[0]);
  if (byte < 0x20) {
    // Pasted line ends are Enter, not the Ctrl+J that stands in for Ctrl+Enter.
    if (inPaste_ && (byte == '\n' || byte == '\r')) {
      Emit(Named(NamedKey::Enter), out);
    } else {
      Emit(ControlStroke(byte), out);
    }
    return 1;
  }
  if (byte == 0x7F) {
    Emit(Named(NamedKey::Backspace), out);
    return 1;
  }
  if (byte == ' ') {
    Emit(Named(NamedKey::Space), out);
    return 1;
  }
  if (byte < 0x80) {
    Emit(Typed(char(byte)), out);
    return 1;
  }
  // UTF-8. A character beyond ASCII has no key on the US keyboard, and a terminal that sends it
  // as text does not tell the key's place: no keystroke.
  size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                  : byte >= 0xE0 && byte <= 0xEF ? 3
                  : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                 : 1;
  if (length == 1) return 1;
  for (size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return final ? i : 0;
    if ((uint8_t(bytes[i]) & 0xC0) != 0x80) return i;
  }
  return length;
}

size_t TerminalKeyDecoder::ParseSs3(std::string_view bytes, bool final,
                                    std::vector<TerminalKeyEvent>& out) {
  int mods = 1;
  for (size_t i = 2; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c >= '0' && c <= '9') {
      mods = c - '0';  // an old xterm's SS3 5 P: the modifier as the one parameter
      continue;
    }
    if (c == ';') continue;
    if (c < 0x40 || c > 0x7E || i > 8) return i;
    std::optional<Stroke> s;
    if (auto key = LetterKey(c)) {
      s = Named(*key, ModifiersOf(mods));
    } else if (c >= 'a' && c <= 'd') {
      // rxvt: Ctrl with the arrows.
      constexpr std::array<NamedKey, 4> kArrows{NamedKey::Up, NamedKey::Down, NamedKey::Right,
                                                NamedKey::Left};
      s = Named(kArrows[size_t(c - 'a')], kCtrl);
    } else if (c == 'M') {
      s = Named(NamedKey::Enter);
    } else if (c == 'X') {
      s = KeypadCharacter('=');
    } else if (c >= 'j' && c <= 'y') {
      // The keypad in application mode: * + , - . / and the digits.
      s = KeypadCharacter(char(c - 'j' + '*'));
    }
    if (s) Emit(*s, out);
    return i + 1;
  }
  if (!final) return 0;
  if (bytes.size() > 2) return bytes.size();  // a cut-off sequence, not typing
  Emit(WithAlt(Typed('O')), out);
  return 2;
}

size_t TerminalKeyDecoder::ParseCsi(std::string_view bytes, bool final,
                                    std::vector<TerminalKeyEvent>& out) {
  Csi csi;
  for (auto& param : csi.params) param.fill(-1);
  size_t i = 2;
  if (i < bytes.size() && bytes[i] == '[') {
    // The linux console's F1 .. F5: CSI [ A .. E.
    if (i + 1 == bytes.size()) return final ? bytes.size() : 0;
    char c = bytes[i + 1];
    if (c >= 'A' && c <= 'E') Emit(Named(NamedKey(int(NamedKey::F1) + c - 'A')), out);
    return i + 2;
  }
  if (i < bytes.size() &&
      (bytes[i] == '?' || bytes[i] == '>' || bytes[i] == '<' || bytes[i] == '=')) {
    csi.marker = bytes[i++];
  }
  int part = 0;
  for (; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (csi.count == 0) csi.count = 1;
      if (csi.count > Csi::kParams) continue;
      int& value = csi.params[size_t(csi.count - 1)][size_t(part)];
      value = value < 0 ? c - '0' : std::min(value * 10 + (c - '0'), 1 << 20);
      continue;
    }
    if (c == ';') {
      if (csi.count == 0) csi.count = 1;
      ++csi.count;
      part = 0;
      continue;
    }
    if (c == ':') {
      if (csi.count == 0) csi.count = 1;
      part = std::min(part + 1, Csi::kParts - 1);
      continue;
    }
    // rxvt ends Shift+key with '$', which elsewhere is a sequence's intermediate byte (the mode
    // reports CSI ? n ; m $ y and CSI n ; m $ y carry a marker or two parameters).
    if (c == '$' && csi.marker == 0 && csi.count <= 1) {
      csi.final = c;
      break;
    }
    if (c >= 0x20 && c <= 0x2F) continue;  // intermediates: only in replies
    if (c < 0x40 || c > 0x7E) return i;    // not a sequence after all; the byte is a key
    csi.final = c;
    break;
  }
  if (csi.final == 0) {
    if (bytes.size() > kLongestString) return bytes.size();  // no terminal sends such
    if (!final) return 0;
    if (bytes.size() > 2) return bytes.size();  // a cut-off sequence, not typing
    Emit(WithAlt(Typed('[')), out);
    return 2;
  }
  csi.count = std::min(csi.count, Csi::kParams);
  Dispatch(csi, out);
  return i + 1;
}

namespace {

// The kitty flags pushed: disambiguate (1), report event types (2), report alternate keys (4:
// the shifted key and the key's place on a US keyboard), report all keys as escape codes (8:
// Enter, Tab and the lone modifiers too), report the text a key types (16).
constexpr std::string_view kModesOn =
    "\x1b[>31u"    // push the kitty keyboard flags
    "\x1b[>4;2m"   // xterm's modifyOtherKeys, level 2
    "\x1b[m"       // a terminal that misread the line above as colours has them reset
    "\x1b[?2004h"  // bracketed paste: a pasted line end is not Ctrl+J
    "\x1b[?1004h"  // focus reports: leaving the terminal lets the held keys go
    "\x1b[?u"      // which kitty flags did the terminal take?
    "\x1b[c";      // primary device attributes: every terminal answers, after the above
constexpr std::string_view kModesOff =
    "\x1b[<u"   // pop the kitty keyboard flags
    "\x1b[>4m"  // modifyOtherKeys back to the terminal's own setting
    "\x1b[m"
    "\x1b[?2004l"
    "\x1b[?1004l";

}  // namespace

std::string_view KeyboardModesOn() {
  return kModesOn;
}

std::string_view KeyboardModesOff() {
  return kModesOff;
}

uint8_t TerminalKeyDecoder::HeldFlagsFor(int mods) {
  constexpr uint16_t kShiftKeys = 1 << 0 | 1 << 6, kCtrlKeys = 1 << 1 | 1 << 7,
                     kAltKeys = 1 << 2 | 1 << 8;
  const int bits = mods > 0 ? mods - 1 : 0;
  uint8_t flags = 0;
  if (bits & kModShift) {
    if (modifierKeysHeld_ & (1 << 0)) flags |= kLeftShift;
    if (modifierKeysHeld_ & (1 << 6)) flags |= kRightShift;
    if (flags == 0) flags = kLeftShift;  // a Shift whose key the terminal did not report
  } else {
    modifierKeysHeld_ &= uint16_t(~kShiftKeys);
  }
  if (bits & kModCtrl) {
    flags |= kCtrl;
  } else {
    modifierKeysHeld_ &= uint16_t(~kCtrlKeys);
  }
  if (bits & kModAlt) {
    flags |= kAlt;
  } else {
    modifierKeysHeld_ &= uint16_t(~kAltKeys);
  }
  return flags;
}

void TerminalKeyDecoder::EmitModifierKey(int code, int mods, int eventType,
                                         std::vector<TerminalKeyEvent>& out) {
  const int index = code - kKittyLeftShift;  // left Shift, Ctrl, Alt, Super, Hyper, Meta, right
  const Kind kind = KindOf(eventType);
  if (kind == Kind::Release) {
    modifierKeysHeld_ &= uint16_t(~(1 << index));
  } else {
    modifierKeysHeld_ |= uint16_t(1 << index);
  }
  // Terminals differ in whether a modifier key's own event counts it as held; the keys of its
  // kind still down decide.
  constexpr std::array<int, 6> kKindBits{kModShift, kModCtrl, kModAlt, 8, 16, 32};
  const int kindIndex = index % 6;
  const bool kindHeld = modifierKeysHeld_ & (1 << kindIndex | 1 << (kindIndex + 6));
  int bits = mods > 0 ? mods - 1 : 0;
  bits = kindHeld ? bits | kKindBits[size_t(kindIndex)] : bits & ~kKindBits[size_t(kindIndex)];
  const uint8_t flags = HeldFlagsFor(bits + 1);
  TerminalKeyEvent event;
  event.kind = Kind::Modifiers;
  event.key.hostKey = uint16_t(kModifierHostKeys + index);
  event.key.heldFlags = flags;
  event.flagsKnown = true;
  event.shiftFlags = flags;
  out.push_back(event);
}

void TerminalKeyDecoder::FocusLost(std::vector<TerminalKeyEvent>& out) {
  for (size_t hostKey = 1; hostKey < down_.size(); ++hostKey) {
    if (!down_[hostKey]) continue;
    TerminalKeyEvent release;
    release.kind = Kind::Release;
    release.key.hostKey = uint16_t(hostKey);
    out.push_back(release);
  }
  down_.reset();
  modifierKeysHeld_ = 0;
  altLatched_ = false;
  TerminalKeyEvent modifiers;
  modifiers.kind = Kind::Modifiers;
  modifiers.flagsKnown = true;
  out.push_back(modifiers);
}

void TerminalKeyDecoder::CodeEvent(const Csi& csi, int code, int mods, int eventType,
                                   std::vector<TerminalKeyEvent>& out) {
  if (code >= kKittyLeftShift && code <= kKittyRightMeta) {
    EmitModifierKey(code, mods, eventType, out);
    return;
  }
  // Only the kitty form (CSI code:shifted:base ; mods:event ; text u) has the alternate keys
  // and the text; modifyOtherKeys' CSI 27 ; mods ; code ~ has neither.
  const bool kittyForm = csi.final == 'u';
  const int shifted = kittyForm ? csi.Param(0, 1, 0) : 0;
  const int base = kittyForm ? csi.Param(0, 2, 0) : 0;
  std::optional<Stroke> s = CodeKey(code, base);
  if (!s) return;
  uint8_t modifiers = ModifiersOf(mods);
  s->heldFlags = modifiers;
  if (s->key == NamedKey::None) {
    if (modifiers & (kCtrl | kAlt)) {
      // Combinations type no text: the key's own character, or its US place for a key beyond
      // ASCII, as the window takes them.
      if (s->placeOnly) {
        if (!s->usPosition) return;
        s->character = s->usPosition;
        s->placeOnly = false;
      }
      s->usPosition = 0;
    } else {
      int text = kittyForm ? csi.Param(2, 0, -1) : -1;
      if (text < 0 && (modifiers & kLeftShift) && shifted > 0) text = shifted;
      if (text > 0x20 && text < 0x7F) {
        // The layout's own character for the key: Shift is in it already.
        s->character = char(text);
        s->placeOnly = false;
        modifiers &= uint8_t(~kLeftShift);
      } else if (text >= 0x80) {
        s->placeOnly = true;
      }
      // A key beyond ASCII on the digit row types nothing, as in the window.
      bool digitPlace = s->usPosition >= '0' && s->usPosition <= '9';
      if (s->placeOnly && (!s->usPosition || digitPlace)) return;
    }
  }
  s->modifiers = modifiers;
  s->kind = KindOf(eventType);
  if (kittyReleases_) {
    s->flagsKnown = true;
    s->heldFlags = HeldFlagsFor(mods);
  }
  Emit(*s, out);
}

void TerminalKeyDecoder::Dispatch(const Csi& csi, std::vector<TerminalKeyEvent>& out) {
  if (csi.marker != 0) {
    // Replies: the kitty flags (CSI ? flags u), device attributes, modes, modifier settings.
    if (csi.marker == '?' && csi.final == 'u') kittyReleases_ = (csi.Param(0, 0, 0) & 2) != 0;
    if (csi.marker == '?' && csi.final == 'c') {
      answered_ = true;
      // The linux console answers as a VT102, with no more than that.
      linuxConsole_ = csi.count == 1 && csi.Param(0, 0, 0) == 6;
    }
    return;
  }
  const int mods = csi.Param(1, 0, 1);
  const int eventType = csi.Param(1, 1, 1);
  const int number = csi.Param(0, 0, -1);
  std::optional<Stroke> s;
  switch (csi.final) {
    case 'u':
      CodeEvent(csi, number, mods, eventType, out);
      return;
    case '~':
      if (number == 27) {
        CodeEvent(csi, csi.Param(2, 0, -1), mods, 1, out);
        return;
      }
      if (number == 200 || number == 201) {
        inPaste_ = number == 200;
        return;
      }
      s = TildeKey(number, linuxConsole_);
      break;
    case '$':
    case '^':
    case '@': {
      // rxvt: Shift, Ctrl and Ctrl+Shift with the CSI n ~ keys.
      s = TildeKey(number, linuxConsole_);
      const uint8_t rxvt = csi.final == '$'   ? uint8_t(kLeftShift)
                           : csi.final == '^' ? uint8_t(kCtrl)
                                              : uint8_t(kCtrl | kLeftShift);
      if (s) s->modifiers |= rxvt;
      break;
    }
    case 'R':
      // CSI row ; column R is the cursor position report; xterm's Shift+F3 (CSI 1 ; 2 R) looks
      // like one for row 1, and is taken for it only while a report is due.
      if (csi.count >= 2 && (number != 1 || cursorReportsDue_ > 0)) {
        if (cursorReportsDue_ > 0) --cursorReportsDue_;
        return;
      }
      s = Named(NamedKey::F3);
      break;
    case 'Z':
      s = Named(NamedKey::Tab, kLeftShift);
      break;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      // rxvt: Shift with the arrows.
      if (csi.count == 0) {
        constexpr std::array<NamedKey, 4> kArrows{NamedKey::Up, NamedKey::Down, NamedKey::Right,
                                                  NamedKey::Left};
        s = Named(kArrows[size_t(csi.final - 'a')], kLeftShift);
      }
      break;
    case 'O':
      FocusLost(out);
      return;
    default:
      if (auto key = LetterKey(csi.final)) s = Named(*key);
      break;
  }
  if (!s) return;  // focus in, the keypad's 5, sequences of keys the PC keyboard lacks
  s->modifiers |= ModifiersOf(mods);
  s->heldFlags = s->modifiers;
  s->kind = KindOf(eventType);
  if (kittyReleases_) {
    s->flagsKnown = true;
    s->heldFlags = HeldFlagsFor(mods);
    s->hostKey = NamedHostKey(s->key);
  }
  Emit(*s, out);
}

void TerminalKeyDecoder::Emit(Stroke s, std::vector<TerminalKeyEvent>& out) {
  if (escapePrefix_) s = WithAlt(s);
  if (!kittyReleases_) s.hostKey = 0;  // its release will never be told
  TerminalKeyEvent event;
  event.kind = s.kind;
  event.flagsKnown = s.flagsKnown;
  event.shiftFlags = s.flagsKnown ? s.heldFlags : 0;
  auto flagsOnly = [&] {
    if (!s.flagsKnown) return;
    event.kind = Kind::Modifiers;
    event.key = BiosKey{};
    event.key.heldFlags = s.heldFlags;
    out.push_back(event);
  };
  if (s.kind == Kind::Release) {
    if (s.hostKey == 0) return flagsOnly();
    down_.reset(s.hostKey);
    event.key.hostKey = s.hostKey;
    event.key.heldFlags = s.heldFlags;
    out.push_back(event);
    return;
  }
  KeyPress press{s.key, s.character, s.modifiers};
  if (!s.placeOnly && s.kind == Kind::Press && !kittyReleases_ && Same(press, kAltLatchKey)) {
    altLatched_ = !altLatched_;
    event.kind = Kind::Modifiers;
    event.flagsKnown = true;
    event.shiftFlags = altLatched_ ? kAlt : 0;
    out.push_back(event);
    return;
  }
  uint8_t keystrokeFlags = s.heldFlags;
  char usPosition = s.usPosition;
  for (const TerminalKeyAlternative& alternative : TerminalKeyAlternatives()) {
    if (s.placeOnly || (alternative.withoutKitty && kittyReleases_)) continue;
    if (!Same(press, alternative.typed)) continue;
    press = alternative.means;
    keystrokeFlags = alternative.means.modifiers;
    usPosition = 0;
    break;
  }
  std::optional<BiosKey> pair =
      s.placeOnly ? std::optional<BiosKey>(BiosKey{}) : BiosPairFor(press);
  if (!pair) return flagsOnly();
  pair->heldFlags = keystrokeFlags;
  pair->usPosition = usPosition;
  pair->hostKey = s.hostKey;
  if (s.hostKey != 0) down_.set(s.hostKey);
  event.key = *pair;
  out.push_back(event);
}

}  // namespace pc
