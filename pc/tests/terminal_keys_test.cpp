/*
 * Checks the decoder that turns a terminal's bytes into BIOS key pairs, by playing the terminal
 * itself. One half encodes each key combination as four kinds of terminal would send it, decodes
 * the bytes and compares the result with BiosPairFor, using lists of exceptions for combinations
 * that a terminal cannot send or that are read as another key. The other half feeds hand-written
 * sequences: replies, broken input, split input, key releases, held modifiers and pasted text. A
 * decoder keeps state between calls, so the tests take a new one per case and share one only where
 * a step builds on the step before. Events are compared as text, in the form PairsOf writes.
 */
#include "pc/terminal_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pc {
namespace {

using Kind = TerminalKeyEvent::Kind;
using Events = std::vector<TerminalKeyEvent>;

// The tables express Shift as the left one, which is also the flag expected from the decoder when
// a bare modifier parameter is the only sign of Shift.
constexpr uint8_t kShift = kLeftShift;

// The US keyboard as the terminals' documentation assumes it: each key's unshifted and shifted
// character.
constexpr std::string_view kUnshifted = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./";
// Runs parallel to kUnshifted, 47 characters each: the same index is the same physical key, so a
// change to one string needs the same change in the other. Space is missing from both because it
// is handled as a named key.
constexpr std::string_view kShifted = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>?";

// Also answers for named keys, whose character is 0: the view ends before the literal's
// terminator, so 0 is not found and the result is false.
bool IsShifted(char c) {
  return kShifted.find(c) != std::string_view::npos;
}
// Goes through the shared index: '@' is at 2 in kShifted, and kUnshifted has '2' there. A
// character that needs no Shift comes back unchanged.
char Unshift(char c) {
  size_t at = kShifted.find(c);
  return at == std::string_view::npos ? c : kUnshifted[at];
}
// The reverse of Unshift. A character that is already shifted is not in kUnshifted and comes back
// as it is, so applying Shift twice does no harm.
char ShiftOf(char c) {
  size_t at = kUnshifted.find(c);
  return at == std::string_view::npos ? c : kShifted[at];
}

// The script driver's key names besides the printable characters.
constexpr std::array<const char*, 27> kKeyNames{
    "Esc",  "Enter", "Tab",  "Backspace", "Space", "Up",  "Down", "Left", "Right",
    "Home", "End",   "PgUp", "PgDn",      "Ins",   "Del", "F1",   "F2",   "F3",
    "F4",   "F5",    "F6",   "F7",        "F8",    "F9",  "F10",  "F11",  "F12"};

// Used in failure messages, and with no modifiers as the identity of a physical key, so two keys
// must not share a name. A key that kKeyNames lacks ends in "?".
std::string Name(const KeyPress& press) {
  std::string name;
  if (press.modifiers & kShift) name += "Shift+";
  if (press.modifiers & kCtrl) name += "Ctrl+";
  if (press.modifiers & kAlt) name += "Alt+";
  if (press.key == NamedKey::None) return name + press.character;
  for (const char* keyName : kKeyNames) {
    if (NamedKeyFromName(keyName) == press.key) return name + keyName;
  }
  return name + "?";
}

// Every key name of the script driver with every modifier combination the BIOS queues a pair
// for.
std::vector<KeyPress> EveryCombination() {
  std::vector<KeyPress> all;
  for (uint8_t modifiers = 0; modifiers < 16; ++modifiers) {
    // ModParam looks at the left Shift alone, so a right Shift would be encoded as no Shift while
    // its expected pair might count it. Skipping it leaves the combinations of Shift, Ctrl and
    // Alt.
    if (modifiers & kRightShift) continue;
    // Printable ASCII without the space, which comes from kKeyNames. Capitals and shifted signs
    // appear both with and without the Shift flag, and the encoders have to treat the two alike.
    for (int c = 0x21; c < 0x7F; ++c) {
      KeyPress press{NamedKey::None, char(c), modifiers};
      if (BiosPairFor(press)) all.push_back(press);
    }
    for (const char* keyName : kKeyNames) {
      std::optional<NamedKey> key = NamedKeyFromName(keyName);
      EXPECT_TRUE(key) << keyName;
      KeyPress press{key.value_or(NamedKey::None), 0, modifiers};
      // The test of key matters as well as the pair: for an unknown name value_or gives
      // NamedKey::None, which would otherwise pass for a character key with character 0.
      if (key && BiosPairFor(press)) all.push_back(press);
    }
  }
  return all;
}

// The modifier parameter of xterm and the kitty protocol: 1 + Shift 1, Alt 2, Ctrl 4.
int ModParam(uint8_t modifiers) {
  // The bits are ordered differently from the BIOS flags, so they are translated one by one.
  // Ctrl+Shift gives 1 + 1 + 4 = 6, Ctrl+Alt gives 1 + 2 + 4 = 7, and no modifier gives 1, not 0.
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
  // The rows with a letter carry the number 1, which is written only when a modifier or an event
  // type follows: Up alone is CSI A, Ctrl+Up is CSI 1;5A. F3 is stored in its kitty form and
  // adjusted below.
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
    // The comparison relies on F1 to F4 being consecutive enumerators.
    if (plain && !kitty && key >= NamedKey::F1 && key <= NamedKey::F4) {
      return std::string("\x1bO") + final;
    }
    if (plain) return kCsi + (final == '~' ? std::to_string(number) : "") + final;
    // A suffix needs a modifier parameter to hang on, so it is written even when it is 1: a repeat
    // of Up without modifiers is CSI 1;1:2A.
    return kCsi + std::to_string(number) + ";" + std::to_string(ModParam(modifiers)) + suffix +
           final;
  }
  // Reached for a key without a row above. EveryKeyDecodesToTheWindowsPair asserts that the bytes
  // are not empty, so a forgotten key fails there instead of passing as silence.
  return "";
}

// The kitty keyboard protocol with every flag the decoder asks for: CSI code:shifted ; mods :
// event ; text u for the keys that type, with the unshifted key as the code.
std::string Kitty(const KeyPress& press, int eventType = 1) {
  // Event type 1 is a press, 2 a repeat and 3 a release. A press is the protocol's default, so it
  // is left out.
  std::string suffix = eventType == 1 ? "" : ":" + std::to_string(eventType);
  uint8_t modifiers = press.modifiers;
  int code = 0;
  switch (press.key) {
    case NamedKey::None:
      code = Unshift(press.character);
      // A shifted character implies Shift even when the flag is missing. 'A' without modifiers
      // becomes code 97 with Shift, in full CSI 97:65;2;65u.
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
  // code is the unshifted key by now, so Shift is applied again to get the character typed: code
  // 49 with Shift types '!', 33.
  char typed = shifted ? ShiftOf(char(code)) : char(code);
  if (shifted) out += ":" + std::to_string(int(typed));
  // No text goes with Ctrl or Alt, nor with a release.
  bool typesText = press.key == NamedKey::None && !(modifiers & (kCtrl | kAlt)) && eventType != 3;
  // The fields are told apart by position, so text forces the modifier field to be written even
  // when it is 1: a plain 'a' is CSI 97;1;97u.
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
      // ShiftOf turns '1' into '!' and leaves 'A' alone, so the code is right whether
      // press.character was given shifted or not.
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
  // Shift alone on a printable key is already told by the character, so it goes out as a plain
  // byte. Shift+Enter has no such character and takes the escape form, CSI 27;2;13~.
  if (press.modifiers == 0 || (printable && press.modifiers == kShift)) return plain;
  std::string mods = std::to_string(ModParam(press.modifiers));
  if (csiU) return kCsi + std::to_string(code) + ";" + mods + "u";
  // Ctrl+Enter is CSI 27;5;13~ here and CSI 13;5u in the other form. Note that the modifier and
  // the code change places.
  return kCsi + "27;" + mods + ";" + std::to_string(code) + "~";
}

// A terminal with neither: characters, C0 controls for Ctrl, ESC in front for Alt, xterm's
// escape sequences for the functional keys.
std::string Legacy(const KeyPress& press) {
  const uint8_t m = press.modifiers;
  // The prefix serves the keys sent as characters. The functional keys in the default branch do
  // not use it, because their modifier parameter already holds Alt.
  std::string alt = (m & kAlt) ? "\x1b" : "";
  switch (press.key) {
    case NamedKey::None: {
      char c = (m & kShift) ? ShiftOf(press.character) : press.character;
      if (m & kCtrl) {
        char base = Unshift(c);
        // Shift is lost here, as capitals and small letters give the same code: 'h' and 'H' both
        // become 8. That is why LegacyCannotTell lists each such letter in both cases.
        if (base >= 'a' && base <= 'z') return alt + char(base - 'a' + 1);
        switch (c) {
          case '2':
          case '@':
            // alt is a std::string, so adding the char appends a real NUL byte that counts in the
            // length.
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
      // Shift+Tab has a sequence of its own, but Ctrl is dropped, so Ctrl+Shift+Tab sends the same
      // bytes as Shift+Tab.
      return alt + ((m & kShift) ? kCsi + "Z" : "\t");
    case NamedKey::Backspace:
      return alt + ((m & kCtrl) ? "\x08" : "\x7f");
    case NamedKey::Space:
      // The string is built by length because a literal holding just a NUL would convert to an
      // empty string.
      return alt + ((m & kCtrl) ? std::string(1, '\0') : " ");
    default:
      return XtermFunctionalKey(press.key, m, "", false);
  }
}

// Feeds `bytes` (after `before`) and takes what waits, as the front-end does after its wait.
Events Decode(TerminalKeyDecoder& decoder, std::string_view bytes) {
  // Returns only the events of this call, while modes, held modifiers and latches stay in the
  // decoder. The Flush settles input that could still continue, such as a lone ESC, so a sequence
  // must not be spread over two calls; tests that split one use Feed directly.
  Events out;
  decoder.Feed(bytes, out);
  decoder.Flush(out);
  return out;
}

// A kitty terminal's answer to the modes' queries: its flags, then the device attributes.
constexpr std::string_view kKittyAnswer = "\x1b[?31u\x1b[?62;22c";

// A new decoder takes the terminal for one without key releases until this answer arrives, so it
// has to be fed before the keys. It must give no events itself, or they would mix with those under
// test.
TerminalKeyDecoder KittyDecoder() {
  TerminalKeyDecoder decoder;
  EXPECT_TRUE(Decode(decoder, kKittyAnswer).empty());
  EXPECT_TRUE(decoder.KittyProtocol());
  return decoder;
}

// Character first, then scan code, in hex: '(' is written 28/0A.
std::string Pair(const BiosKey& key) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X/%02X", key.character, key.scan);
  return text;
}

// Only presses show their pair. Repeats and releases are reduced to a word, so tests that care
// about their keys compare those separately. A press of '(' and its release give "28/0A rel", and
// no events give an empty string.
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

// "none" is something PairsOf does not write, so a combination without a BIOS pair cannot match by
// accident, not even against silence.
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
  // The one entry that is not about Alt: Ctrl+J stands for Ctrl+Enter. It covers the small letter
  // without Shift, so in the encodings that can tell them apart Ctrl+Shift+J stays itself.
  list.push_back({{NamedKey::None, 'j', kCtrl}, KeyPress{NamedKey::Enter, 0, kCtrl}});
  return list;
}

// Without the kitty protocol, also: F11 and F12 are Shift+F1 and Shift+F2 (rxvt sends those
// so), and F4 holds Alt instead of being a key.
std::vector<Instead> WithoutKitty() {
  // Only the bare F4, F11 and F12 are replaced. Find compares modifiers exactly, so Shift+F11, for
  // example, must still decode as itself.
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
  // Legacy folds Shift away for control codes, so each character is listed in both forms and with
  // the Shift flag off and on. A form left out would be expected to decode as itself and fail.
  for (uint8_t shift : {uint8_t(0), kShift}) {
    for (char letter : {'h', 'H'}) {
      add({NamedKey::None, letter, uint8_t(kCtrl | shift)}, {NamedKey::Backspace, 0, 0});
      // Alt survives as the ESC in front: Ctrl+H is byte 8 and reads as Backspace, so Ctrl+Alt+H
      // is ESC and byte 8 and reads as Alt+Backspace. The groups below follow the same pattern
      // with 9 for Tab, 13 for Enter and 27 for Esc.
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
      // Ctrl+2 and Ctrl+Space both send NUL, which is read as Ctrl+Space. With ESC in front, the
      // expected key is Alt+Space, without the Ctrl.
      add({NamedKey::None, c, uint8_t(kCtrl | shift)}, {NamedKey::Space, 0, kCtrl});
      add({NamedKey::None, c, uint8_t(kCtrl | kAlt | shift)}, {NamedKey::Space, 0, kAlt});
    }
    // Ctrl+J's line feed is the stand-in for Ctrl+Enter, shifted or not.
    add({NamedKey::None, 'J', uint8_t(kCtrl | shift)}, {NamedKey::Enter, 0, kCtrl});
    // The small letter without Shift is already in the list from AltForShift, so only the shifted
    // form is added.
    if (shift) add({NamedKey::None, 'j', uint8_t(kCtrl | shift)}, {NamedKey::Enter, 0, kCtrl});
    // Legacy sends a carriage return whatever Shift and Ctrl say, so nothing of them can come
    // back.
    add({NamedKey::Enter, 0, uint8_t(kCtrl | shift)}, {NamedKey::Enter, 0, 0});
    add({NamedKey::Backspace, 0, uint8_t(kCtrl | shift)}, {NamedKey::Backspace, 0, 0});
    // Shift is kept in the expected key, unlike for Enter and Backspace, because Shift+Tab has its
    // own sequence, CSI Z. Only the Ctrl is lost.
    add({NamedKey::Tab, 0, uint8_t(kCtrl | shift)}, {NamedKey::Tab, 0, shift});
  }
  return list;
}

// The two levels mean different things. An empty outer value says the combination is no exception,
// and an empty inner one says it is an exception that gives no keystroke. Callers must test the
// outer before looking inside.
std::optional<std::optional<KeyPress>> Find(const std::vector<Instead>& list,
                                            const KeyPress& press) {
  for (const Instead& instead : list) {
    const KeyPress& p = instead.press;
    if (p.key == press.key && p.character == press.character && p.modifiers == press.modifiers) {
      // Stays engaged on the outside even when decodesAs is empty, which is how F4's Alt latch is
      // told from a key that is not listed.
      return instead.decodesAs;
    }
  }
  return std::nullopt;
}

std::string ExpectedFor(const KeyPress& press, const std::vector<Instead>& exceptions) {
  // "mods" is what PairsOf writes for a lone modifier event, the outcome expected of F4 as the Alt
  // latch.
  if (auto instead = Find(exceptions, press)) return *instead ? Expected(**instead) : "mods";
  return Expected(press);
}

struct Encoding {
  // More than a label: the test compares it with "legacy" to choose the exceptions and to skip the
  // check of the held flags, so renaming that entry changes what is tested.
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
  // Guards against an empty run: if BiosPairFor stopped finding pairs, the loops below would have
  // little to check and would pass.
  ASSERT_GT(all.size(), 600u);
  for (const Encoding& encoding : encodings) {
    const std::vector<Instead> exceptions = std::string(encoding.what) == "legacy"
                                                ? LegacyCannotTell()
                                            : encoding.kitty ? AltForShift()
                                                             : WithoutKitty();
    for (const KeyPress& press : all) {
      SCOPED_TRACE(std::string(encoding.what) + " " + Name(press));
      std::string bytes = encoding.encode(press);
      ASSERT_FALSE(bytes.empty());
      // A new decoder for each key, since F4 without the kitty protocol leaves Alt latched and
      // would affect the keys after it.
      TerminalKeyDecoder decoder = encoding.kitty ? KittyDecoder() : TerminalKeyDecoder();
      Events events = Decode(decoder, bytes);
      EXPECT_EQ(PairsOf(events), ExpectedFor(press, exceptions));
      // Exceptions stop here because they decode to another key, whose modifiers differ from those
      // of press.
      if (events.size() != 1 || events[0].kind != Kind::Press || Find(exceptions, press)) continue;
      // The keystroke's own modifiers, as the window holds them: a shifted character holds
      // Shift. (Plain bytes cannot tell Shift with a control code, Esc, Enter or Backspace.)
      uint8_t held = press.modifiers | (IsShifted(press.character) ? kShift : 0);
      if (std::string(encoding.what) != "legacy") {
        EXPECT_EQ(events[0].key.heldFlags, held);
      }
      EXPECT_EQ(events[0].flagsKnown, encoding.kitty);
      // A key number is given only where releases are reported, because its use is to match a
      // release with its press.
      EXPECT_EQ(events[0].key.hostKey != 0, encoding.kitty);
    }
  }
}

// With the kitty protocol every key's repeat is its keystroke again and its release names it, by
// a number of its own: one physical key, one number, whatever the modifiers.
TEST(TerminalKeyTable, KittyNamesEveryPhysicalKeyAlike) {
  std::map<uint16_t, std::string> keyOfNumber;
  for (const KeyPress& press : EveryCombination()) {
    SCOPED_TRACE(Name(press));
    TerminalKeyDecoder decoder = KittyDecoder();
    // The three declarations run in this order on one decoder, so the repeat and the release
    // follow the press as they would at a keyboard.
    Events pressed = Decode(decoder, Kitty(press)), repeated = Decode(decoder, Kitty(press, 2)),
           released = Decode(decoder, Kitty(press, 3));
    ASSERT_EQ(pressed.size(), 1u);
    ASSERT_EQ(repeated.size(), 1u);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(repeated[0].kind, Kind::Repeat);
    EXPECT_EQ(Pair(repeated[0].key), Pair(pressed[0].key));
    EXPECT_EQ(released[0].kind, Kind::Release);
    const uint16_t number = pressed[0].key.hostKey;
    EXPECT_EQ(repeated[0].key.hostKey, number);
    EXPECT_EQ(released[0].key.hostKey, number);
    // Shift is taken off so that '1' and '!' count as one key. The name is that of the key
    // pressed, not of the key decoded: Ctrl+J gives Ctrl+Enter's pair, yet must carry J's number.
    std::string physical = press.key == NamedKey::None ? std::string(1, Unshift(press.character))
                                                       : Name({press.key, 0, 0});
    // emplace leaves an existing entry alone and returns it, so a number used by two keys shows
    // the first key's name and fails the comparison.
    auto [known, added] = keyOfNumber.emplace(number, physical);
    EXPECT_EQ(known->second, physical) << "key number " << number;
  }
  // The other direction: a key with two numbers would add an extra entry. 47 character keys and 27
  // named ones make 74.
  EXPECT_EQ(keyOfNumber.size(), kUnshifted.size() + kKeyNames.size());
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

struct Sequence {
  const char* what;
  std::string bytes;
  std::string pairs;  // what the decoder gives, as PairsOf writes it
};

void CheckAll(const std::vector<Sequence>& cases, bool kitty = false) {
  for (const Sequence& c : cases) {
    SCOPED_TRACE(c.what);
    // New for each case, because replies change how later keys are read, as with the Linux
    // console's device attributes.
    TerminalKeyDecoder decoder = kitty ? KittyDecoder() : TerminalKeyDecoder();
    EXPECT_EQ(PairsOf(Decode(decoder, c.bytes)), c.pairs);
  }
}

std::string P(KeyPress press) {
  return Expected(press);
}

TEST(TerminalKeyDecoder, OtherTerminalsSequences) {
  const KeyPress shiftUp{NamedKey::Up, 0, kShift}, ctrlUp{NamedKey::Up, 0, kCtrl};
  // Two readings depend on context. In rxvt's form the last byte holds the modifier: $ is Shift, ^
  // is Ctrl and @ is both. CSI 25~ is Shift+F3 at first, but Shift+F1 once the reply CSI ?6c has
  // named the Linux console; likewise CSI 34~ moves from Shift+F10 to Shift+F8.
  CheckAll({
      {"rxvt Home and End", kCsi + "7~" + kCsi + "8~",
       P({NamedKey::Home}) + " " + P({NamedKey::End})},
      {"rxvt Shift+Ins", kCsi + "2$", P({NamedKey::Ins, 0, kShift})},
      {"rxvt Ctrl+F1", kCsi + "11^", P({NamedKey::F1, 0, kCtrl})},
      {"rxvt Ctrl+Shift+F3", kCsi + "13@", P({NamedKey::F3, 0, kCtrl | kShift})},
      {"rxvt Shift+Up", kCsi + "a", P(shiftUp)},
      {"rxvt Ctrl+Up", "\x1bOa", P(ctrlUp)},
      {"rxvt Alt+F5", "\x1b" + kCsi + "15~", P({NamedKey::F5, 0, kAlt})},
      {"rxvt Alt+Up, the stand-in for Shift+Up", "\x1b" + kCsi + "A", P(shiftUp)},
      {"rxvt Shift+F11", kCsi + "23$", P({NamedKey::F11, 0, kShift})},
      {"rxvt Shift+F3 .. Shift+F10 as F13 .. F20", kCsi + "25~" + kCsi + "34~",
       P({NamedKey::F3, 0, kShift}) + " " + P({NamedKey::F10, 0, kShift})},
      {"the linux console's Shift+F1 .. Shift+F8 as F13 .. F20, after its device attributes",
       kCsi + "25~" + kCsi + "?6c" + kCsi + "25~" + kCsi + "34~",
       P({NamedKey::F3, 0, kShift}) + " " + P({NamedKey::F1, 0, kShift}) + " " +
           P({NamedKey::F8, 0, kShift})},
      {"linux F1 and F5", kCsi + "[A" + kCsi + "[E", P({NamedKey::F1}) + " " + P({NamedKey::F5})},
      {"VT220 Home, End, F1", kCsi + "1~" + kCsi + "4~" + kCsi + "11~",
       P({NamedKey::Home}) + " " + P({NamedKey::End}) + " " + P({NamedKey::F1})},
      {"application cursor keys", "\x1bOA\x1bOH", P({NamedKey::Up}) + " " + P({NamedKey::Home})},
      {"old xterm Shift+F1", "\x1bO2P", P({NamedKey::F1, 0, kShift})},
      {"application keypad", "\x1bOM\x1bOp\x1bOk",
       P({NamedKey::Enter}) + " " + P({NamedKey::None, '0'}) + " " + P({NamedKey::None, '+'})},
      {"ESC prefix",
       "\x1b"
       "a\x1b"
       "A\x1b\x7f",
       P({NamedKey::None, 'a', kAlt}) + " " + P({NamedKey::None, 'a', kAlt | kShift}) + " " +
           P({NamedKey::Backspace, 0, kAlt})},
      {"Backspace as ^H", "\x08", P({NamedKey::Backspace})},
      {"xterm Shift+F3 is no cursor report", kCsi + "1;2R", P({NamedKey::F3, 0, kShift})},
      {"Shift+Tab with modifiers", kCsi + "1;3Z", P({NamedKey::Tab, 0, kAlt | kShift})},
  });
}

TEST(TerminalKeyDecoder, RepliesAndGarbageGiveNoKeyAndKeepTheNext) {
  const std::string a = P({NamedKey::None, 'a'});
  // The 'a' at the end shows that the decoder stops at the right byte: swallowing too much loses
  // it, and stopping early adds keys. Where a sequence is cut short, the byte that cut it still
  // counts, so 0x01 gives Ctrl+A and ESC begins the next key. Of the broken UTF-8, 0xFF and the
  // lone 0xC3 vanish while '(' is kept.
  CheckAll({
      {"primary device attributes", kCsi + "?62;22;52ca", a},
      {"secondary device attributes", kCsi + ">1;4000;29ca", a},
      {"cursor position report", kCsi + "24;80Ra", a},
      {"kitty flags", kCsi + "?0ua", a},
      {"mode report", kCsi + "?2026;2$ya", a},
      {"modifyOtherKeys report", kCsi + ">4;2ma", a},
      {"focus in", kCsi + "Ia", a},
      {"OSC reply ended by BEL",
       "\x1b]11;rgb:0000/0000/0000\x07"
       "a",
       a},
      {"OSC reply ended by ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\a", a},
      {"DCS reply", "\x1bP>|xterm(390)\x1b\\a", a},
      {"unknown CSI", kCsi + "99xa", a},
      {"unknown tilde number", kCsi + "99~a", a},
      {"unknown kitty key (Caps Lock)", kCsi + "57358ua", a},
      {"kitty key beyond the PC keyboard (F13)", kCsi + "57376ua", a},
      {"CSI cut by a control byte", kCsi + "1;\x01", P({NamedKey::None, 'a', kCtrl})},
      {"CSI cut by a key's ESC", kCsi + "1;5\x1b[A", P({NamedKey::Up})},
      {"overlong CSI", kCsi + std::string(100, '1') + "~a", a},
      {"invalid UTF-8", "\xff\xc3(a", "28/0A " + a},
      {"UTF-8 beyond ASCII (no place known)",
       "\xc3\xb6"
       "a",
       a},
      {"SGR mouse report", kCsi + "<0;10;5Ma", a},
  });
}

TEST(TerminalKeyDecoder, EveryByteBoundaryDecodesTheSame) {
  // The kitty answer comes first because the event types and key numbers further on depend on it.
  // After it come typed keys, modifier events, releases, a paste, an OSC reply and UTF-8, so that
  // a cut can fall inside each kind.
  const std::string stream = kCsi + "?31u" + kCsi + "?62c" +
                             "a\x1b"
                             "b" +
                             kCsi + "1;5A" + kCsi + "97;2:1;65u" + kCsi + "57441;2u" + kCsi +
                             "97;2:3u" + kCsi + "57441;1:3u" + "\xc3\xb6" + kCsi + "27;5;13~" +
                             "\x1bOP" + kCsi + "2;3~" + kCsi + "200~x\n" + kCsi + "201~" +
                             "\x1b]11;rgb:0/0/0\x07" + kCsi + "[B" + "\r";
  TerminalKeyDecoder whole;
  const Events expected = Decode(whole, stream);
  // Counted by hand: a, Alt+b, Ctrl+Up, A, Shift down, the release of a, Shift up, Ctrl+Enter, F1,
  // Alt+Ins, the pasted x and line end, F2 and Enter. The replies and the UTF-8 character add
  // nothing.
  ASSERT_EQ(expected.size(), 14u) << PairsOf(expected);
  auto same = [&](const Events& got) {
    // The ASSERT leaves only this lambda, but that is enough to keep the loop from indexing past
    // the end of got.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, expected[i].kind) << i;
      EXPECT_EQ(Pair(got[i].key), Pair(expected[i].key)) << i;
      EXPECT_EQ(got[i].key.heldFlags, expected[i].key.heldFlags) << i;
      EXPECT_EQ(got[i].key.hostKey, expected[i].key.hostKey) << i;
      EXPECT_EQ(got[i].shiftFlags, expected[i].shiftFlags) << i;
    }
  };
  // Both parts are fed before the one Flush. A Flush in between would settle the first part as
  // finished input and turn half a sequence into keys or drop it.
  for (size_t split = 1; split < stream.size(); ++split) {
    SCOPED_TRACE("split at " + std::to_string(split));
    TerminalKeyDecoder decoder;
    Events got;
    decoder.Feed(std::string_view(stream).substr(0, split), got);
    decoder.Feed(std::string_view(stream).substr(split), got);
    decoder.Flush(got);
    same(got);
  }
  TerminalKeyDecoder byByte;
  Events got;
  for (char c : stream) byByte.Feed(std::string_view(&c, 1), got);
  byByte.Flush(got);
  same(got);
}

TEST(TerminalKeyDecoder, LoneEscapeWaitsForTheFlush) {
  TerminalKeyDecoder decoder;
  Events out;
  // ESC may be the Esc key or the start of a sequence, so Feed holds it back and Waiting reports
  // it. The caller decides by its Flush that nothing more is coming.
  decoder.Feed("\x1b", out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(decoder.Waiting());
  decoder.Flush(out);
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(PairsOf(out), P({NamedKey::Esc}));
  // On a Flush, an introducer with nothing after it is read as Alt and that character, and an
  // unfinished string is replayed as typing. A CSI that already has parameters is dropped, since
  // no key would produce it.
  CheckAll({
      {"ESC [ alone is Alt+[", "\x1b[", P({NamedKey::None, '[', kAlt})},
      {"ESC O alone is Alt+O", "\x1bO", P({NamedKey::None, 'O', kAlt})},
      {"ESC P alone is Alt+P", "\x1bP", P({NamedKey::None, 'P', kAlt})},
      {"two ESC are Alt+Esc", "\x1b\x1b", P({NamedKey::Esc, 0, kAlt})},
      {"three ESC are Alt+Esc and Esc", "\x1b\x1b\x1b",
       P({NamedKey::Esc, 0, kAlt}) + " " + P({NamedKey::Esc})},
      {"many ESC", std::string(100001, '\x1b'),
       [] {
         std::string pairs;
         // ESC bytes pair up from the front: 100001 of them are 50000 times Alt+Esc and one Esc
         // left over.
         for (int i = 0; i < 50000; ++i) pairs += P({NamedKey::Esc, 0, kAlt}) + " ";
         return pairs + P({NamedKey::Esc});
       }()},
      {"a cut-off sequence is dropped", "\x1b[1;5", ""},
      {"an unfinished string is Alt and typing", "\x1b]ab",
       P({NamedKey::None, ']', kAlt}) + " " + P({NamedKey::None, 'a'}) + " " +
           P({NamedKey::None, 'b'})},
  });
}

TEST(TerminalKeyDecoder, CursorReportIsTakenWhenDue) {
  TerminalKeyDecoder decoder;
  decoder.ExpectCursorReport();
  // The same bytes twice: the first is swallowed as the awaited report, and the second is Shift+F3
  // again. One call therefore covers one report.
  EXPECT_EQ(PairsOf(Decode(decoder, kCsi + "1;2R" + kCsi + "1;2R")), P({NamedKey::F3, 0, kShift}));
}

TEST(TerminalKeyDecoder, KittyRepeatsAndReleasesNameTheSameKey) {
  struct Case {
    const char* what;
    std::string press, repeat, release;
  };
  const Case cases[] = {
      {"letter", kCsi + "97u", kCsi + "97;1:2u", kCsi + "97;1:3u"},
      {"letter with Shift; let go after Shift", kCsi + "97;2;65u", kCsi + "97;2:2;65u",
       kCsi + "97;1:3u"},
      {"arrow", kCsi + "A", kCsi + "1;1:2A", kCsi + "1;1:3A"},
      {"F5", kCsi + "15~", kCsi + "15;1:2~", kCsi + "15;1:3~"},
      {"Enter", kCsi + "13u", kCsi + "13;1:2u", kCsi + "13;1:3u"},
      {"keypad 8", kCsi + "57407u", kCsi + "57407;1:2u", kCsi + "57407;1:3u"},
  };
  std::vector<uint16_t> hostKeys;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalKeyDecoder decoder = KittyDecoder();
    // One decoder sees press, repeat and release in that order. In the second case the release
    // arrives without Shift and must still name the key pressed with it.
    Events press = Decode(decoder, c.press), repeat = Decode(decoder, c.repeat),
           release = Decode(decoder, c.release);
    ASSERT_EQ(press.size(), 1u);
    ASSERT_EQ(repeat.size(), 1u);
    ASSERT_EQ(release.size(), 1u);
    EXPECT_EQ(press[0].kind, Kind::Press);
    EXPECT_EQ(repeat[0].kind, Kind::Repeat);
    EXPECT_EQ(release[0].kind, Kind::Release);
    EXPECT_EQ(Pair(repeat[0].key), Pair(press[0].key));
    EXPECT_NE(press[0].key.hostKey, 0);
    // Together with the check above, a key number lies between 1 and 1023.
    EXPECT_LT(press[0].key.hostKey, 1024);
    EXPECT_EQ(repeat[0].key.hostKey, press[0].key.hostKey);
    EXPECT_EQ(release[0].key.hostKey, press[0].key.hostKey);
    EXPECT_TRUE(release[0].flagsKnown);
    EXPECT_EQ(release[0].shiftFlags, 0);
    hostKeys.push_back(press[0].key.hostKey);
  }
  // One physical key per case, none shared but by the letter pressed with and without Shift.
  EXPECT_EQ(hostKeys[0], hostKeys[1]);
  std::sort(hostKeys.begin(), hostKeys.end());
  // unique drops only neighbours that are equal, hence the sort. Six cases with one shared number
  // leave five.
  EXPECT_EQ(std::unique(hostKeys.begin(), hostKeys.end()) - hostKeys.begin(), 5);

  // Without the kitty protocol's answer no release will come: no key number.
  TerminalKeyDecoder plain;
  Events press = Decode(plain, kCsi + "97u");
  ASSERT_EQ(press.size(), 1u);
  EXPECT_EQ(press[0].key.hostKey, 0);
  EXPECT_FALSE(press[0].flagsKnown);
}

TEST(TerminalKeyDecoder, LoneModifierKeysTellTheHeldFlags) {
  // Terminals differ in whether a modifier key's own event counts it (kitty says yes on the
  // press and no on the release; others send it the other way round or not at all).
  struct Step {
    std::string bytes;
    uint8_t flags;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // The modifier parameter has one Shift bit for two keys, so the decoder must remember the side
  // from the keys' own events: after the left is let go, CSI 97;2;65u has to report the right
  // Shift. The parameter still decides whether Shift is held at all. In the last case a plain 'a'
  // clears a Shift whose release was lost, and the next Shift, of unknown side, counts as left.
  // Super adds 8, so 9 means none of the three.
  const Case cases[] = {
      {"left Shift", {{kCsi + "57441;2u", kLeftShift}, {kCsi + "57441;1:3u", 0}}},
      {"left Shift, own bit the other way round",
       {{kCsi + "57441;1u", kLeftShift}, {kCsi + "57441;2:3u", 0}}},
      {"both Shifts, the left let go first",
       {{kCsi + "57441;2u", kLeftShift},
        {kCsi + "57447;2u", kLeftShift | kRightShift},
        {kCsi + "57441;2:3u", kRightShift},
        {kCsi + "97;2;65u", kRightShift},
        {kCsi + "57447;1:3u", 0}}},
      {"Alt held alone, then Ctrl",
       {{kCsi + "57443;3u", kAlt},
        {kCsi + "57443;3:2u", kAlt},
        {kCsi + "57442;7u", kAlt | kCtrl},
        {kCsi + "57443;5:3u", kCtrl},
        {kCsi + "57442;1:3u", 0}}},
      {"right Alt and right Ctrl", {{kCsi + "57449;3u", kAlt}, {kCsi + "57448;7u", kAlt | kCtrl}}},
      {"Super changes nothing", {{kCsi + "57444;9u", 0}}},
      {"a key tells the flags where a release was lost",
       {{kCsi + "57441;2u", kLeftShift}, {kCsi + "97u", 0}, {kCsi + "98;2u", kLeftShift}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Shared by the steps of a case, since the expected flags build on what was held before.
    TerminalKeyDecoder decoder = KittyDecoder();
    for (const Step& step : c.steps) {
      Events events = Decode(decoder, step.bytes);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_TRUE(events[0].flagsKnown);
      // substr(1) leaves the ESC out of the message so that it does not upset the terminal showing
      // it.
      EXPECT_EQ(events[0].shiftFlags, step.flags) << step.bytes.substr(1);
      if (events[0].kind == Kind::Modifiers) {
        // A modifier event carries no keystroke, so its pair stays 00/00.
        EXPECT_EQ(events[0].key.character, 0);
        EXPECT_EQ(events[0].key.scan, 0);
      } else {
        EXPECT_EQ(events[0].key.heldFlags, step.flags);
      }
    }
  }
}

TEST(TerminalKeyDecoder, F4HoldsAltWhereNoReleaseIsTold) {
  TerminalKeyDecoder plain;
  // The calls run in this order: the first F4 turns Alt on, the letter leaves it alone, and the
  // second F4 turns it off.
  Events on = Decode(plain, "\x1bOS"), key = Decode(plain, "a"), off = Decode(plain, "\x1bOS");
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0].kind, Kind::Modifiers);
  EXPECT_TRUE(on[0].flagsKnown);
  EXPECT_EQ(on[0].shiftFlags, kAlt);
  ASSERT_EQ(key.size(), 1u);
  EXPECT_FALSE(key[0].flagsKnown);  // the held Alt stays
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].shiftFlags, 0);
  // With the kitty protocol Alt is held for real, and F4 is F4.
  TerminalKeyDecoder kitty = KittyDecoder();
  EXPECT_EQ(PairsOf(Decode(kitty, kCsi + "S")), P({NamedKey::F4}));
}

TEST(TerminalKeyDecoder, LeavingTheTerminalLetsTheHeldKeysGo) {
  TerminalKeyDecoder decoder = KittyDecoder();
  Events down =
      Decode(decoder, kCsi + "57443;3u" + kCsi + "97;3u" + kCsi + "98;3u" + kCsi + "98;3:3u");
  // Alt down, a down, b down and b up. Only a and Alt are still held when the focus goes.
  ASSERT_EQ(down.size(), 4u);
  const uint16_t a = down[1].key.hostKey;
  // CSI O reports that the terminal lost the focus. No release of a held key can be expected after
  // that, so the decoder makes them up: one for a but none for b, and then the modifier event that
  // clears Alt.
  Events out = Decode(decoder, kCsi + "O");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].kind, Kind::Release);
  EXPECT_EQ(out[0].key.hostKey, a);
  EXPECT_EQ(out[1].kind, Kind::Modifiers);
  EXPECT_TRUE(out[1].flagsKnown);
  EXPECT_EQ(out[1].shiftFlags, 0);
}

TEST(TerminalKeyDecoder, PastedLineEndsAreEnter) {
  // A line feed has two meanings. Between CSI 200~ and CSI 201~ it is a line end and so Enter;
  // outside it is the byte of Ctrl+J, which stands for Ctrl+Enter. The last case checks that the
  // end mark restores the typed meaning.
  CheckAll({
      {"pasted", kCsi + "200~x\ny\r" + kCsi + "201~",
       P({NamedKey::None, 'x'}) + " " + P({NamedKey::Enter}) + " " + P({NamedKey::None, 'y'}) +
           " " + P({NamedKey::Enter})},
      {"typed", "\n", P({NamedKey::Enter, 0, kCtrl})},
      {"after the paste", kCsi + "200~" + kCsi + "201~\n", P({NamedKey::Enter, 0, kCtrl})},
  });
}

TEST(TerminalKeyDecoder, KittyTellsTheLayoutsCharacterAndTheKeysPlace) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string pairs;
    char usPosition;
  };
  // The first field is code:shifted:place, followed by the modifiers and the text. In CSI
  // 122::121;1;122u the text is 'z' and the place is the US 'y'. Text wins over the shifted code,
  // which wins over the code itself. A character beyond ASCII has no BIOS pair, so it gives 00/00
  // with its place, unless Alt is held, when the US key is taken. On the digit row, or without a
  // known place, it gives no event.
  const Case cases[] = {
      // German layout: the key in the US 'y' place types 'z'.
      {"letter of another layout", kCsi + "122::121;1;122u", P({NamedKey::None, 'z'}), 'y'},
      {"beyond ASCII: its place alone", kCsi + "246::59;1;246u", "00/00", ';'},
      {"beyond ASCII with Alt: the US key", kCsi + "246::59;3u", P({NamedKey::None, ';', kAlt}), 0},
      // French layout: the digit row types digits with Shift.
      {"shifted digit of another layout", kCsi + "38:49:49;2;49u", P({NamedKey::None, '1'}), '1'},
      {"beyond ASCII on the digit row types nothing", kCsi + "233::50;1;233u", "", 0},
      {"beyond ASCII, place unknown", kCsi + "246;1;246u", "", 0},
      // German layout: Shift+7 types '/'.
      {"the layout's shifted character", kCsi + "55;2;47u", P({NamedKey::None, '/'}), '7'},
      {"the shifted key when there is no text", kCsi + "49:33;2u", P({NamedKey::None, '!'}), '1'},
      {"the keypad's * is its own place", kCsi + "57411;1;42u", P({NamedKey::None, '*'}), '*'},
      {"the keypad's Up", kCsi + "57419u", P({NamedKey::Up}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalKeyDecoder decoder = KittyDecoder();
    Events events = Decode(decoder, c.bytes);
    EXPECT_EQ(PairsOf(events), c.pairs);
    // Cases that expect silence have no event to look at; the comparison above has already caught
    // a wrong count.
    if (events.size() == 1) {
      EXPECT_EQ(events[0].key.usPosition, c.usPosition);
    }
  }
}

// Each mode KeyboardModesOn sets, KeyboardModesOff sets back.
TEST(TerminalKeyModes, OffUndoesOn) {
  const std::string on(KeyboardModesOn()), off(KeyboardModesOff());
  auto has = [](const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  };
  // 31 is 1 + 2 + 4 + 8 + 16, the five flags the message names.
  EXPECT_TRUE(has(on, kCsi + ">31u")) << "kitty flags: disambiguate, events, alternates, all, text";
  EXPECT_TRUE(has(off, kCsi + "<u"));
  EXPECT_TRUE(has(on, kCsi + ">4;2m"));
  EXPECT_TRUE(has(off, kCsi + ">4m"));
  for (const char* mode : {"?2004", "?1004"}) {
    // A mode has to be in both strings or in neither, since one set without its counterpart would
    // outlive the program.
    EXPECT_EQ(has(on, kCsi + mode + "h"), has(off, kCsi + mode + "l")) << mode;
  }
  // The queries come last, the device attributes after the kitty query: its answer ends the
  // kitty answer, so that a terminal that sends none is known once it arrives.
  EXPECT_LT(on.find(kCsi + "?u"), on.find(kCsi + "c"));
  // CSI c is three bytes: ESC, [ and c.
  EXPECT_EQ(on.substr(on.size() - 3), kCsi + "c");

  // The answers of a terminal that knows neither, and of one that speaks the kitty protocol.
  TerminalKeyDecoder neither, kitty;
  // Two separate questions: KittyProtocol turns true with the flags' reply, while Answered waits
  // for the device attributes that close the exchange. A caller should therefore read
  // KittyProtocol as settled only once Answered is true.
  EXPECT_FALSE(neither.Answered());
  EXPECT_TRUE(Decode(neither, kCsi + "?1;2c").empty());
  EXPECT_TRUE(neither.Answered());
  EXPECT_FALSE(neither.KittyProtocol());
  EXPECT_TRUE(Decode(kitty, kCsi + "?31u").empty());
  EXPECT_TRUE(kitty.KittyProtocol());
  EXPECT_FALSE(kitty.Answered());
  EXPECT_TRUE(Decode(kitty, kCsi + "?62;22c").empty());
  EXPECT_TRUE(kitty.Answered());
  // A kitty terminal that took the flags without event types reports no releases.
  TerminalKeyDecoder noEvents;
  // 25 is 16 + 8 + 1, so the 2 that asks for event types is missing.
  Decode(noEvents, kCsi + "?25u" + kCsi + "?62c");
  EXPECT_FALSE(noEvents.KittyProtocol());
}

TEST(TerminalKeyAlternatives, EachStandsInForADesignKeyAndHasNoneOfItsOwn) {
  for (const TerminalKeyAlternative& alternative : TerminalKeyAlternatives()) {
    SCOPED_TRACE(Name(alternative.typed) + " for " + Name(alternative.means));
    EXPECT_FALSE(alternative.why.empty());
    // The typed key is no key the editors act on; the one it stands for is one they do.
    const KeyPress& t = alternative.typed;
    // Counts as used: characters without modifiers, named keys with Shift alone, and F1 to F3 and
    // F5 to F9 with any modifiers. F4 and F10 to F12 lie outside the two ranges and stay free
    // unless Shift alone is held.
    bool editorsUse = (t.key == NamedKey::None && t.modifiers == 0) ||
                      (t.modifiers == kShift && t.key != NamedKey::None) ||
                      (t.key >= NamedKey::F1 && t.key <= NamedKey::F3) ||
                      (t.key >= NamedKey::F5 && t.key <= NamedKey::F9);
    EXPECT_FALSE(editorsUse);
  }
}

}  // namespace
}  // namespace pc
