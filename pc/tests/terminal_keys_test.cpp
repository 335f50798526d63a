#include "pc/terminal_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace pc {
namespace {

using Kind = TerminalKeyEvent::Kind;
using Events = std::vector<TerminalKeyEvent>;

constexpr uint8_t kShift = kLeftShift;

// The US keyboard as the terminals' documentation assumes it: each key's unshifted and shifted
// character.
constexpr std::string_view kUnshifted = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./";
constexpr std::string_view kShifted = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>?";

bool IsShifted(char c) {
  return kShifted.find(c) != std::string_view::npos;
}
char Unshift(char c) {
  size_t at = kShifted.find(c);
  return at == std::string_view::npos ? c : kUnshifted[at];
}
char ShiftOf(char c) {
  size_t at = kUnshifted.find(c);
  return at == std::string_view::npos ? c : kShifted[at];
}

std::string Name(const KeyPress& press) {
  std::string name;
  if (press.modifiers & kShift) name += "Shift+";
  if (press.modifiers & kCtrl) name += "Ctrl+";
  if (press.modifiers & kAlt) name += "Alt+";
  if (press.key == NamedKey::None) return name + press.character;
  static constexpr std::array<const char*, 28> kNames{
      "",     "Esc", "Enter", "Tab",  "Backspace", "Space", "Up",  "Down", "Left", "Right",
      "Home", "End", "PgUp",  "PgDn", "Ins",       "Del",   "F1",  "F2",   "F3",   "F4",
      "F5",   "F6",  "F7",    "F8",   "F9",        "F10",   "F11", "F12"};
  return name + kNames[size_t(press.key)];
}

// Every key name of the script driver with every modifier combination the BIOS queues a pair
// for.
std::vector<KeyPress> EveryCombination() {
  std::vector<KeyPress> all;
  for (uint8_t modifiers = 0; modifiers < 16; ++modifiers) {
    if (modifiers & kRightShift) continue;
    for (int c = 0x21; c < 0x7F; ++c) {
      KeyPress press{NamedKey::None, char(c), modifiers};
      if (BiosPairFor(press)) all.push_back(press);
    }
    for (int key = int(NamedKey::Esc); key <= int(NamedKey::F12); ++key) {
      KeyPress press{NamedKey(key), 0, modifiers};
      if (BiosPairFor(press)) all.push_back(press);
    }
  }
  return all;
}

// The modifier parameter of xterm and the kitty protocol: 1 + Shift 1, Alt 2, Ctrl 4.
int ModParam(uint8_t modifiers) {
  return 1 + ((modifiers & kShift) ? 1 : 0) + ((modifiers & kAlt) ? 2 : 0) +
         ((modifiers & kCtrl) ? 4 : 0);
}

const std::string kCsi = "\x1b[";

// The functional keys as xterm sends them (and the kitty protocol keeps them): CSI 1 ; m X for
// the letter keys, CSI n ; m ~ for the numbered ones. `suffix` goes after the modifier (the
// kitty event type); F1 .. F4 without modifiers are SS3 P .. S in xterm.
std::string XtermFunctionalKey(NamedKey key, uint8_t modifiers, const std::string& suffix,
                               bool kitty) {
  struct Code {
    NamedKey key;
    int number;
    char final;
  };
  static constexpr std::array<Code, 22> kCodes{{
      {NamedKey::Up, 1, 'A'},   {NamedKey::Down, 1, 'B'}, {NamedKey::Right, 1, 'C'},
      {NamedKey::Left, 1, 'D'}, {NamedKey::Home, 1, 'H'}, {NamedKey::End, 1, 'F'},
      {NamedKey::Ins, 2, '~'},  {NamedKey::Del, 3, '~'},  {NamedKey::PgUp, 5, '~'},
      {NamedKey::PgDn, 6, '~'}, {NamedKey::F1, 1, 'P'},   {NamedKey::F2, 1, 'Q'},
      {NamedKey::F3, 13, '~'},  {NamedKey::F4, 1, 'S'},   {NamedKey::F5, 15, '~'},
      {NamedKey::F6, 17, '~'},  {NamedKey::F7, 18, '~'},  {NamedKey::F8, 19, '~'},
      {NamedKey::F9, 20, '~'},  {NamedKey::F10, 21, '~'}, {NamedKey::F11, 23, '~'},
      {NamedKey::F12, 24, '~'},
  }};
  for (const Code& code : kCodes) {
    if (code.key != key) continue;
    int number = code.number;
    char final = code.final;
    // xterm's F3 is CSI 1 ; m R; the kitty protocol moved it to CSI 13 ~ (R is the cursor
    // position report).
    if (key == NamedKey::F3 && !kitty) final = 'R', number = 1;
    bool plain = modifiers == 0 && suffix.empty();
    if (plain && !kitty && key >= NamedKey::F1 && key <= NamedKey::F4) {
      return std::string("\x1bO") + final;
    }
    if (plain) return kCsi + (final == '~' ? std::to_string(number) : "") + final;
    return kCsi + std::to_string(number) + ";" + std::to_string(ModParam(modifiers)) + suffix +
           final;
  }
  return "";
}

// The kitty keyboard protocol with every flag the decoder asks for: CSI code:shifted ; mods :
// event ; text u for the keys that type, with the unshifted key as the code.
std::string Kitty(const KeyPress& press, int eventType = 1) {
  std::string suffix = eventType == 1 ? "" : ":" + std::to_string(eventType);
  uint8_t modifiers = press.modifiers;
  int code = 0;
  switch (press.key) {
    case NamedKey::None:
      code = Unshift(press.character);
      if (IsShifted(press.character)) modifiers |= kShift;
      break;
    case NamedKey::Esc:
      code = 27;
      break;
    case NamedKey::Enter:
      code = 13;
      break;
    case NamedKey::Tab:
      code = 9;
      break;
    case NamedKey::Backspace:
      code = 127;
      break;
    case NamedKey::Space:
      code = 32;
      break;
    default:
      return XtermFunctionalKey(press.key, modifiers, suffix, true);
  }
  std::string out = kCsi + std::to_string(code);
  bool shifted = (modifiers & kShift) && press.key == NamedKey::None;
  char typed = shifted ? ShiftOf(char(code)) : char(code);
  if (shifted) out += ":" + std::to_string(int(typed));
  bool typesText = press.key == NamedKey::None && !(modifiers & (kCtrl | kAlt)) && eventType != 3;
  if (modifiers != 0 || !suffix.empty() || typesText) {
    out += ";" + std::to_string(ModParam(modifiers)) + suffix;
  }
  if (typesText) out += ";" + std::to_string(int(typed));
  return out + "u";
}

// xterm with modifyOtherKeys at level 2 (CSI 27 ; m ; code ~), or its formatOtherKeys=1 form
// (CSI code ; m u): the code is the character the key types with Shift applied.
std::string ModifyOtherKeys(const KeyPress& given, bool csiU) {
  KeyPress press = given;
  if (IsShifted(press.character)) press.modifiers |= kShift;  // typed with Shift held
  int code = 0;
  std::string plain;
  switch (press.key) {
    case NamedKey::None:
      code = (press.modifiers & kShift) ? ShiftOf(press.character) : press.character;
      plain = std::string(1, char(code));
      break;
    case NamedKey::Esc:
      code = 27, plain = "\x1b";
      break;
    case NamedKey::Enter:
      code = 13, plain = "\r";
      break;
    case NamedKey::Tab:
      code = 9, plain = "\t";
      break;
    case NamedKey::Backspace:
      code = 127, plain = "\x7f";
      break;
    case NamedKey::Space:
      code = 32, plain = " ";
      break;
    default:
      return XtermFunctionalKey(press.key, press.modifiers, "", false);
  }
  bool printable = press.key == NamedKey::None;
  if (press.modifiers == 0 || (printable && press.modifiers == kShift)) return plain;
  std::string mods = std::to_string(ModParam(press.modifiers));
  if (csiU) return kCsi + std::to_string(code) + ";" + mods + "u";
  return kCsi + "27;" + mods + ";" + std::to_string(code) + "~";
}

// A terminal with neither: characters, C0 controls for Ctrl, ESC in front for Alt, xterm's
// escape sequences for the functional keys.
std::string Legacy(const KeyPress& press) {
  const uint8_t m = press.modifiers;
  std::string alt = (m & kAlt) ? "\x1b" : "";
  switch (press.key) {
    case NamedKey::None: {
      char c = (m & kShift) ? ShiftOf(press.character) : press.character;
      if (m & kCtrl) {
        char base = Unshift(c);
        if (base >= 'a' && base <= 'z') return alt + char(base - 'a' + 1);
        switch (c) {
          case '2':
          case '@':
            return alt + '\0';
          case '6':
          case '^':
            return alt + '\x1e';
          case '-':
          case '_':
            return alt + '\x1f';
          case '[':
          case '{':
            return alt + '\x1b';
          case ']':
          case '}':
            return alt + '\x1d';
          case '\\':
          case '|':
            return alt + '\x1c';
          default:
            return alt + c;  // no control code: the terminal drops the Ctrl
        }
      }
      return alt + c;
    }
    case NamedKey::Esc:
      return alt + "\x1b";
    case NamedKey::Enter:
      return alt + "\r";
    case NamedKey::Tab:
      return alt + ((m & kShift) ? kCsi + "Z" : "\t");
    case NamedKey::Backspace:
      return alt + ((m & kCtrl) ? "\x08" : "\x7f");
    case NamedKey::Space:
      return alt + ((m & kCtrl) ? std::string(1, '\0') : " ");
    default:
      return XtermFunctionalKey(press.key, m, "", false);
  }
}

// Feeds `bytes` (after `before`) and takes what waits, as the front-end does after its wait.
Events Decode(TerminalKeyDecoder& decoder, std::string_view bytes) {
  Events out;
  decoder.Feed(bytes, out);
  decoder.Flush(out);
  return out;
}

// A kitty terminal's answer to the modes' queries: its flags, then the device attributes.
constexpr std::string_view kKittyAnswer = "\x1b[?31u\x1b[?62;22c";

TerminalKeyDecoder KittyDecoder() {
  TerminalKeyDecoder decoder;
  EXPECT_TRUE(Decode(decoder, kKittyAnswer).empty());
  EXPECT_TRUE(decoder.KittyProtocol());
  return decoder;
}

std::string Pair(const BiosKey& key) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X/%02X", key.character, key.scan);
  return text;
}

std::string PairsOf(const Events& events) {
  std::string pairs;
  for (const TerminalKeyEvent& event : events) {
    if (!pairs.empty()) pairs += " ";
    if (event.kind == Kind::Press) {
      pairs += Pair(event.key);
    } else {
      pairs += event.kind == Kind::Modifiers ? "mods" : event.kind == Kind::Repeat ? "rep" : "rel";
    }
  }
  return pairs;
}

std::string Expected(const KeyPress& press) {
  std::optional<BiosKey> pair = BiosPairFor(press);
  return pair ? Pair(*pair) : "none";
}

// A combination a terminal cannot send, or keeps for itself, and the key the decoder gives in
// its place.
struct Instead {
  KeyPress press;
  std::optional<KeyPress> decodesAs;  // no value: no keystroke (the Alt latch)
};

// The stand-ins for combinations terminals keep for themselves: Alt with the cursor block is
// Shift with it. In every terminal, the kitty protocol's too.
std::vector<Instead> AltForShift() {
  std::vector<Instead> list;
  for (NamedKey key :
       {NamedKey::Ins, NamedKey::Del, NamedKey::Home, NamedKey::End, NamedKey::PgUp, NamedKey::PgDn,
        NamedKey::Up, NamedKey::Down, NamedKey::Left, NamedKey::Right}) {
    list.push_back({{key, 0, kAlt}, KeyPress{key, 0, kShift}});
  }
  list.push_back({{NamedKey::None, 'j', kCtrl}, KeyPress{NamedKey::Enter, 0, kCtrl}});
  return list;
}

// Without the kitty protocol, also: F11 and F12 are Shift+F1 and Shift+F2 (rxvt and the linux
// console send those so), and F4 holds Alt instead of being a key.
std::vector<Instead> WithoutKitty() {
  std::vector<Instead> list = AltForShift();
  list.push_back({{NamedKey::F11, 0, 0}, KeyPress{NamedKey::F1, 0, kShift}});
  list.push_back({{NamedKey::F12, 0, 0}, KeyPress{NamedKey::F2, 0, kShift}});
  list.push_back({{NamedKey::F4, 0, 0}, std::nullopt});
  return list;
}

// What plain bytes cannot tell apart: the combination, and the key its bytes are taken for.
std::vector<Instead> LegacyCannotTell() {
  std::vector<Instead> list = WithoutKitty();
  auto add = [&](KeyPress press, KeyPress as) { list.push_back({press, as}); };
  for (uint8_t shift : {uint8_t(0), kShift}) {
    for (char letter : {'h', 'H'}) {
      add({NamedKey::None, letter, uint8_t(kCtrl | shift)}, {NamedKey::Backspace, 0, 0});
      add({NamedKey::None, letter, uint8_t(kCtrl | kAlt | shift)}, {NamedKey::Backspace, 0, kAlt});
    }
    for (char letter : {'i', 'I'}) {
      add({NamedKey::None, letter, uint8_t(kCtrl | shift)}, {NamedKey::Tab, 0, 0});
      add({NamedKey::None, letter, uint8_t(kCtrl | kAlt | shift)}, {NamedKey::Tab, 0, kAlt});
    }
    for (char letter : {'m', 'M'}) {
      add({NamedKey::None, letter, uint8_t(kCtrl | shift)}, {NamedKey::Enter, 0, 0});
      add({NamedKey::None, letter, uint8_t(kCtrl | kAlt | shift)}, {NamedKey::Enter, 0, kAlt});
    }
    for (char c : {'[', '{'}) {
      add({NamedKey::None, c, uint8_t(kCtrl | shift)}, {NamedKey::Esc, 0, 0});
      add({NamedKey::None, c, uint8_t(kCtrl | kAlt | shift)}, {NamedKey::Esc, 0, kAlt});
    }
    for (char c : {'2', '@'}) {
      add({NamedKey::None, c, uint8_t(kCtrl | shift)}, {NamedKey::Space, 0, kCtrl});
      add({NamedKey::None, c, uint8_t(kCtrl | kAlt | shift)}, {NamedKey::Space, 0, kAlt});
    }
    // Ctrl+J's line feed is the stand-in for Ctrl+Enter, shifted or not.
    add({NamedKey::None, 'J', uint8_t(kCtrl | shift)}, {NamedKey::Enter, 0, kCtrl});
    if (shift) add({NamedKey::None, 'j', uint8_t(kCtrl | shift)}, {NamedKey::Enter, 0, kCtrl});
    add({NamedKey::Enter, 0, uint8_t(kCtrl | shift)}, {NamedKey::Enter, 0, 0});
    add({NamedKey::Backspace, 0, uint8_t(kCtrl | shift)}, {NamedKey::Backspace, 0, 0});
    add({NamedKey::Tab, 0, uint8_t(kCtrl | shift)}, {NamedKey::Tab, 0, shift});
  }
  return list;
}

std::optional<std::optional<KeyPress>> Find(const std::vector<Instead>& list,
                                            const KeyPress& press) {
  for (const Instead& instead : list) {
    const KeyPress& p = instead.press;
    if (p.key == press.key && p.character == press.character && p.modifiers == press.modifiers) {
      return instead.decodesAs;
    }
  }
  return std::nullopt;
}

std::string ExpectedFor(const KeyPress& press, const std::vector<Instead>& exceptions) {
  if (auto instead = Find(exceptions, press)) return *instead ? Expected(**instead) : "mods";
  return Expected(press);
}

struct Encoding {
  const char* what;
  std::string (*encode)(const KeyPress&);
  bool kitty;
};

TEST(TerminalKeyTable, EveryKeyDecodesToTheWindowsPair) {
  const Encoding encodings[] = {
      {"kitty", [](const KeyPress& p) { return Kitty(p); }, true},
      {"modifyOtherKeys", [](const KeyPress& p) { return ModifyOtherKeys(p, false); }, false},
      {"formatOtherKeys", [](const KeyPress& p) { return ModifyOtherKeys(p, true); }, false},
      {"legacy", Legacy, false},
  };
  const std::vector<KeyPress> all = EveryCombination();
  ASSERT_GT(all.size(), 600u);
  for (const Encoding& encoding : encodings) {
    const std::vector<Instead> exceptions = std::string(encoding.what) == "legacy"
                                                ? LegacyCannotTell()
                                            : encoding.kitty ? AltForShift()
                                                             : WithoutKitty();
    int checked = 0;
    for (const KeyPress& press : all) {
      SCOPED_TRACE(std::string(encoding.what) + " " + Name(press));
      std::string bytes = encoding.encode(press);
      ASSERT_FALSE(bytes.empty());
      TerminalKeyDecoder decoder = encoding.kitty ? KittyDecoder() : TerminalKeyDecoder();
      Events events = Decode(decoder, bytes);
      EXPECT_EQ(PairsOf(events), ExpectedFor(press, exceptions));
      ++checked;
      if (events.size() != 1 || events[0].kind != Kind::Press || Find(exceptions, press)) continue;
      // The keystroke's own modifiers, as the window holds them: a shifted character holds
      // Shift. (Plain bytes cannot tell Shift with a control code, Esc, Enter or Backspace.)
      uint8_t held = press.modifiers | (IsShifted(press.character) ? kShift : 0);
      if (std::string(encoding.what) != "legacy") {
        EXPECT_EQ(events[0].key.heldFlags, held);
      }
      EXPECT_EQ(events[0].flagsKnown, encoding.kitty);
      EXPECT_EQ(events[0].key.hostKey != 0, encoding.kitty);
    }
    EXPECT_EQ(checked, int(all.size()));
  }
}

}  // namespace
}  // namespace pc
