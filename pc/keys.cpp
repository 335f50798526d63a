#include "pc/keys.h"

#include <array>

namespace pc {
namespace {

constexpr int kNone = -1;

// One key of the typewriter block: what it gives alone, with Shift and with Ctrl (kNone where
// the BIOS queues nothing), and the scan code of its Alt combination (always character 0).
struct CharacterKey {
  uint8_t scan;
  char normal;
  char shifted;
  int ctrl;
  uint8_t altScan;
};

// The US layout, row by row. Ctrl+2 is the NUL key: character 0 with the key's own scan code.
// The digit row moves its Alt codes to 0x78..0x83 because 0x02..0x0D are taken by the plain
// keys; the punctuation keys keep their own scan code under Alt (an enhanced keyboard BIOS).
constexpr std::array<CharacterKey, 47> kCharacterKeys{{
    {0x29, '`', '~', kNone, 0x29},  {0x02, '1', '!', kNone, 0x78}, {0x03, '2', '@', 0x00, 0x79},
    {0x04, '3', '#', kNone, 0x7A},  {0x05, '4', '$', kNone, 0x7B}, {0x06, '5', '%', kNone, 0x7C},
    {0x07, '6', '^', 0x1E, 0x7D},   {0x08, '7', '&', kNone, 0x7E}, {0x09, '8', '*', kNone, 0x7F},
    {0x0A, '9', '(', kNone, 0x80},  {0x0B, '0', ')', kNone, 0x81}, {0x0C, '-', '_', 0x1F, 0x82},
    {0x0D, '=', '+', kNone, 0x83},  {0x10, 'q', 'Q', 0x11, 0x10},  {0x11, 'w', 'W', 0x17, 0x11},
    {0x12, 'e', 'E', 0x05, 0x12},   {0x13, 'r', 'R', 0x12, 0x13},  {0x14, 't', 'T', 0x14, 0x14},
    {0x15, 'y', 'Y', 0x19, 0x15},   {0x16, 'u', 'U', 0x15, 0x16},  {0x17, 'i', 'I', 0x09, 0x17},
    {0x18, 'o', 'O', 0x0F, 0x18},   {0x19, 'p', 'P', 0x10, 0x19},  {0x1A, '[', '{', 0x1B, 0x1A},
    {0x1B, ']', '}', 0x1D, 0x1B},   {0x2B, '\\', '|', 0x1C, 0x2B}, {0x1E, 'a', 'A', 0x01, 0x1E},
    {0x1F, 's', 'S', 0x13, 0x1F},   {0x20, 'd', 'D', 0x04, 0x20},  {0x21, 'f', 'F', 0x06, 0x21},
    {0x22, 'g', 'G', 0x07, 0x22},   {0x23, 'h', 'H', 0x08, 0x23},  {0x24, 'j', 'J', 0x0A, 0x24},
    {0x25, 'k', 'K', 0x0B, 0x25},   {0x26, 'l', 'L', 0x0C, 0x26},  {0x27, ';', ':', kNone, 0x27},
    {0x28, '\'', '"', kNone, 0x28}, {0x2C, 'z', 'Z', 0x1A, 0x2C},  {0x2D, 'x', 'X', 0x18, 0x2D},
    {0x2E, 'c', 'C', 0x03, 0x2E},   {0x2F, 'v', 'V', 0x16, 0x2F},  {0x30, 'b', 'B', 0x02, 0x30},
    {0x31, 'n', 'N', 0x0E, 0x31},   {0x32, 'm', 'M', 0x0D, 0x32},  {0x33, ',', '<', kNone, 0x33},
    {0x34, '.', '>', kNone, 0x34},  {0x35, '/', '?', kNone, 0x35},
}};

struct Pair {
  uint8_t character;
  uint8_t scan;  // 0: the BIOS queues nothing for this combination
};

// A named key alone, with Shift, with Ctrl and with Alt. The grey cursor block carries
// character 0 in every variant, and Shift leaves its codes alone: the program reads Shift from
// the flag byte.
struct NamedKeyCodes {
  NamedKey key;
  const char* name;
  Pair plain, shift, ctrl, alt;
};

constexpr std::array<NamedKeyCodes, 27> kNamedKeys{{
    {NamedKey::Esc, "Esc", {0x1B, 0x01}, {0x1B, 0x01}, {0x1B, 0x01}, {0, 0x01}},
    {NamedKey::Enter, "Enter", {0x0D, 0x1C}, {0x0D, 0x1C}, {0x0A, 0x1C}, {0, 0x1C}},
    {NamedKey::Tab, "Tab", {0x09, 0x0F}, {0, 0x0F}, {0, 0x94}, {0, 0xA5}},
    {NamedKey::Backspace, "Backspace", {0x08, 0x0E}, {0x08, 0x0E}, {0x7F, 0x0E}, {0, 0x0E}},
    {NamedKey::Space, "Space", {0x20, 0x39}, {0x20, 0x39}, {0x20, 0x39}, {0x20, 0x39}},
    {NamedKey::Up, "Up", {0, 0x48}, {0, 0x48}, {0, 0x8D}, {0, 0x98}},
    {NamedKey::Down, "Down", {0, 0x50}, {0, 0x50}, {0, 0x91}, {0, 0xA0}},
    {NamedKey::Left, "Left", {0, 0x4B}, {0, 0x4B}, {0, 0x73}, {0, 0x9B}},
    {NamedKey::Right, "Right", {0, 0x4D}, {0, 0x4D}, {0, 0x74}, {0, 0x9D}},
    {NamedKey::Home, "Home", {0, 0x47}, {0, 0x47}, {0, 0x77}, {0, 0x97}},
    {NamedKey::End, "End", {0, 0x4F}, {0, 0x4F}, {0, 0x75}, {0, 0x9F}},
    {NamedKey::PgUp, "PgUp", {0, 0x49}, {0, 0x49}, {0, 0x84}, {0, 0x99}},
    {NamedKey::PgDn, "PgDn", {0, 0x51}, {0, 0x51}, {0, 0x76}, {0, 0xA1}},
    {NamedKey::Ins, "Ins", {0, 0x52}, {0, 0x52}, {0, 0x92}, {0, 0xA2}},
    {NamedKey::Del, "Del", {0, 0x53}, {0, 0x53}, {0, 0x93}, {0, 0xA3}},
    {NamedKey::F1, "F1", {0, 0x3B}, {0, 0x54}, {0, 0x5E}, {0, 0x68}},
    {NamedKey::F2, "F2", {0, 0x3C}, {0, 0x55}, {0, 0x5F}, {0, 0x69}},
    {NamedKey::F3, "F3", {0, 0x3D}, {0, 0x56}, {0, 0x60}, {0, 0x6A}},
    {NamedKey::F4, "F4", {0, 0x3E}, {0, 0x57}, {0, 0x61}, {0, 0x6B}},
    {NamedKey::F5, "F5", {0, 0x3F}, {0, 0x58}, {0, 0x62}, {0, 0x6C}},
    {NamedKey::F6, "F6", {0, 0x40}, {0, 0x59}, {0, 0x63}, {0, 0x6D}},
    {NamedKey::F7, "F7", {0, 0x41}, {0, 0x5A}, {0, 0x64}, {0, 0x6E}},
    {NamedKey::F8, "F8", {0, 0x42}, {0, 0x5B}, {0, 0x65}, {0, 0x6F}},
    {NamedKey::F9, "F9", {0, 0x43}, {0, 0x5C}, {0, 0x66}, {0, 0x70}},
    {NamedKey::F10, "F10", {0, 0x44}, {0, 0x5D}, {0, 0x67}, {0, 0x71}},
    {NamedKey::F11, "F11", {0, 0x85}, {0, 0x87}, {0, 0x89}, {0, 0x8B}},
    {NamedKey::F12, "F12", {0, 0x86}, {0, 0x88}, {0, 0x8A}, {0, 0x8C}},
}};

constexpr uint8_t kAnyShift = kLeftShift | kRightShift;

std::optional<BiosKey> Queued(Pair pair, uint8_t modifiers) {
  if (pair.scan == 0) return std::nullopt;
  return BiosKey{pair.character, pair.scan, uint8_t(modifiers & 0x0F)};
}

std::optional<BiosKey> CharacterPair(char character, uint8_t modifiers) {
  if (character == ' ') return Queued(kNamedKeys[4].plain, modifiers);
  for (const CharacterKey& key : kCharacterKeys) {
    bool isShifted = character == key.shifted;
    if (character != key.normal && !isShifted) continue;
    // The BIOS looks at Alt first, then Ctrl, then Shift: Ctrl+Alt+x is Alt+x, and a character
    // that needs Shift under Ctrl is the Ctrl code of its key.
    if (modifiers & kAlt) return Queued(Pair{0, key.altScan}, modifiers);
    if (modifiers & kCtrl) {
      if (key.ctrl == kNone) return std::nullopt;
      return Queued(Pair{uint8_t(key.ctrl), key.scan}, modifiers);
    }
    bool shifted = isShifted || (modifiers & kAnyShift) != 0;
    return Queued(Pair{uint8_t(shifted ? key.shifted : key.normal), key.scan}, modifiers);
  }
  return std::nullopt;
}

}  // namespace

std::optional<BiosKey> BiosPairFor(const KeyPress& press) {
  uint8_t modifiers = press.modifiers;
  if (press.key == NamedKey::None) return CharacterPair(press.character, modifiers);
  for (const NamedKeyCodes& codes : kNamedKeys) {
    if (codes.key != press.key) continue;
    // Ctrl+Alt+Del restarts the machine; the keystroke never reaches the queue.
    if (press.key == NamedKey::Del && (modifiers & kCtrl) && (modifiers & kAlt)) {
      return std::nullopt;
    }
    if (modifiers & kAlt) return Queued(codes.alt, modifiers);
    if (modifiers & kCtrl) return Queued(codes.ctrl, modifiers);
    if (modifiers & kAnyShift) return Queued(codes.shift, modifiers);
    return Queued(codes.plain, modifiers);
  }
  return std::nullopt;
}

std::optional<NamedKey> NamedKeyFromName(std::string_view name) {
  for (const NamedKeyCodes& codes : kNamedKeys) {
    if (name == codes.name) return codes.key;
  }
  return std::nullopt;
}

}  // namespace pc
