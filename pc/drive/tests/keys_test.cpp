/*
 * Fixes the character and scan code that BiosPairFor gives for key presses on a US keyboard. A
 * table of single cases drives EditorKeyTest, which also checks the held flags, while the other
 * tests walk whole groups of keys and compute the expected codes from a key's position where these
 * run on evenly. Presses that queue nothing must give an empty optional. The last test covers the
 * spelling of key names. Named and Char build the presses for all of these tests.
 */
#include "pc/keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace pc {

// GoogleTest finds this printer by argument-dependent lookup, so it stands in the namespace of
// BiosKey and not in the unnamed one below. Failures then read like (1B, 01). The held flags are
// not printed, so two pairs that differ only there look the same.
void PrintTo(const BiosKey& key, std::ostream* os) {
  // The text takes eight characters and a terminator, so 16 bytes leave room to spare.
  char text[16];
  std::snprintf(text, sizeof text, "(%02X, %02X)", key.character, key.scan);
  *os << text;
}

namespace {

constexpr uint8_t kShift = kLeftShift;

// Named leaves the character 0 and Char leaves the key None, so a press identifies its key in one
// way only.
KeyPress Named(NamedKey key, uint8_t modifiers = 0) {
  return KeyPress{key, 0, modifiers};
}
KeyPress Char(char c, uint8_t modifiers = 0) {
  return KeyPress{NamedKey::None, c, modifiers};
}

// The modifiers in the press serve twice: as input, and as the held flags expected back.
struct KeyCase {
  const char* what;
  KeyPress press;
  uint8_t character;
  uint8_t scan;
};

// Every key and combination the editor's key loops, dialogs and forms act on.
const KeyCase kEditorKeys[] = {
    {"Esc", Named(NamedKey::Esc), 0x1B, 0x01},
    {"Enter", Named(NamedKey::Enter), 0x0D, 0x1C},
    {"Ctrl+Enter", Named(NamedKey::Enter, kCtrl), 0x0A, 0x1C},
    {"Tab", Named(NamedKey::Tab), 0x09, 0x0F},
    {"Shift+Tab", Named(NamedKey::Tab, kShift), 0x00, 0x0F},
    {"Backspace", Named(NamedKey::Backspace), 0x08, 0x0E},
    {"Space", Named(NamedKey::Space), 0x20, 0x39},
    {"Up", Named(NamedKey::Up), 0, 0x48},
    {"Down", Named(NamedKey::Down), 0, 0x50},
    {"Left", Named(NamedKey::Left), 0, 0x4B},
    {"Right", Named(NamedKey::Right), 0, 0x4D},
    {"Home", Named(NamedKey::Home), 0, 0x47},
    {"End", Named(NamedKey::End), 0, 0x4F},
    {"PgUp", Named(NamedKey::PgUp), 0, 0x49},
    {"PgDn", Named(NamedKey::PgDn), 0, 0x51},
    {"Ins", Named(NamedKey::Ins), 0, 0x52},
    {"Del", Named(NamedKey::Del), 0, 0x53},
    // Shift on the grey keys changes only the flag byte.
    {"Shift+Up", Named(NamedKey::Up, kShift), 0, 0x48},
    {"Shift+Down", Named(NamedKey::Down, kShift), 0, 0x50},
    {"Shift+Left", Named(NamedKey::Left, kShift), 0, 0x4B},
    {"Shift+Right", Named(NamedKey::Right, kShift), 0, 0x4D},
    {"Shift+PgUp", Named(NamedKey::PgUp, kShift), 0, 0x49},
    {"Shift+PgDn", Named(NamedKey::PgDn, kShift), 0, 0x51},
    {"Shift+Home", Named(NamedKey::Home, kShift), 0, 0x47},
    {"Shift+End", Named(NamedKey::End, kShift), 0, 0x4F},
    {"Shift+Ins", Named(NamedKey::Ins, kShift), 0, 0x52},
    {"Shift+Del", Named(NamedKey::Del, kShift), 0, 0x53},
    {"F1", Named(NamedKey::F1), 0, 0x3B},
    {"F2", Named(NamedKey::F2), 0, 0x3C},
    {"F5", Named(NamedKey::F5), 0, 0x3F},
    {"F9", Named(NamedKey::F9), 0, 0x43},
    {"Shift+F1", Named(NamedKey::F1, kShift), 0, 0x54},
    {"Shift+F2", Named(NamedKey::F2, kShift), 0, 0x55},
    {"Shift+F3", Named(NamedKey::F3, kShift), 0, 0x56},
    {"Shift+F5", Named(NamedKey::F5, kShift), 0, 0x58},
    {"Shift+F8", Named(NamedKey::F8, kShift), 0, 0x5B},
    {"Ctrl+F1", Named(NamedKey::F1, kCtrl), 0, 0x5E},
    {"Ctrl+F2", Named(NamedKey::F2, kCtrl), 0, 0x5F},
    {"Ctrl+F3", Named(NamedKey::F3, kCtrl), 0, 0x60},
    {"Alt+x", Char('x', kAlt), 0, 0x2D},
    {"Alt+X", Char('X', kAlt), 0, 0x2D},
    {"?", Char('?'), '?', 0x35},
    {"`", Char('`'), 0x60, 0x29},
    {"+", Char('+'), '+', 0x0D},
    {"-", Char('-'), '-', 0x0C},
    {"=", Char('='), '=', 0x0D},
    {"<", Char('<'), '<', 0x33},
    {">", Char('>'), '>', 0x34},
    {"\\", Char('\\'), '\\', 0x2B},
    {";", Char(';'), ';', 0x27},
    {"'", Char('\''), '\'', 0x28},
    {"!", Char('!'), '!', 0x02},
    {"@", Char('@'), '@', 0x03},
    {"#", Char('#'), '#', 0x04},
    {"$", Char('$'), '$', 0x05},
    {"%", Char('%'), '%', 0x06},
    {"^", Char('^'), '^', 0x07},
    {"&", Char('&'), '&', 0x08},
    {"*", Char('*'), '*', 0x09},
    {"E", Char('E'), 'E', 0x12},
    {"Shift+e", Char('e', kShift), 'E', 0x12},
    {"T", Char('T'), 'T', 0x14},
    {"0", Char('0'), '0', 0x0B},
    {"9", Char('9'), '9', 0x0A},
    {"y", Char('y'), 'y', 0x15},
    {"n", Char('n'), 'n', 0x31},
};

class EditorKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(EditorKeyTest, GivesTheEnhancedKeyboardPair) {
  const KeyCase& c = GetParam();
  std::optional<BiosKey> key = BiosPairFor(c.press);
  // The assertion ends the case here, before an empty optional would be dereferenced below.
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->character, c.character);
  EXPECT_EQ(key->scan, c.scan);
  // The pair alone cannot tell Shift+Up from Up, since both are 0 and 0x48; the difference is only
  // in these flags.
  EXPECT_EQ(key->heldFlags, c.press.modifiers);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditorKeyTest, ::testing::ValuesIn(kEditorKeys),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so a label such as "Shift+Tab" cannot serve. The index does:
                           // that case becomes k4. Inserting a row renumbers the ones after it.
                           return "k" + std::to_string(info.index);
                         });

TEST(KeysTest, LettersFollowTheirKeyPositionUnderEveryModifier) {
  // Scan codes of a..z on the US layout, by key position.
  const uint8_t scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) {
    // The index does triple duty as place in the alphabet, offset from 'a' or 'A', and position in
    // the scan table, so the table must stay in alphabetical order.
    char lower = char('a' + i), upper = char('A' + i);
    SCOPED_TRACE(std::string(1, lower));
    EXPECT_EQ(BiosPairFor(Char(lower)), (BiosKey{uint8_t(lower), scans[i]}));
    // A capital given without Shift stands for the shifted key, so it expects the same pair as the
    // small letter with Shift.
    EXPECT_EQ(BiosPairFor(Char(upper)), (BiosKey{uint8_t(upper), scans[i]}));
    EXPECT_EQ(BiosPairFor(Char(lower, kShift)), (BiosKey{uint8_t(upper), scans[i]}));
    // Ctrl turns a letter into its number in the alphabet, whatever its case: for c, i is 2,
    // giving the character 0x03 with scan code 0x2E.
    EXPECT_EQ(BiosPairFor(Char(lower, kCtrl)), (BiosKey{uint8_t(i + 1), scans[i]}));
    EXPECT_EQ(BiosPairFor(Char(upper, kCtrl)), (BiosKey{uint8_t(i + 1), scans[i]}));
    // The character is 0 under Alt, so the scan code is all that tells one letter from another.
    EXPECT_EQ(BiosPairFor(Char(lower, kAlt)), (BiosKey{0, scans[i]}));
    // The BIOS looks at Alt before Ctrl.
    EXPECT_EQ(BiosPairFor(Char(lower, kAlt | kCtrl)), (BiosKey{0, scans[i]}));
  }
}

TEST(KeysTest, DigitRowShiftsToUsSymbolsAndAltCodesRunOn) {
  const char digits[] = "1234567890-=";
  // Both strings follow the keys from left to right, so index i must name the same key in each:
  // '2' and '@' are both at 1.
  const char shifted[] = "!@#$%^&*()_+";
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(std::string(1, digits[i]));
    // The row's scan codes have no gaps: '1' is 0x02 and '=', at index 11, is 0x0D.
    uint8_t scan = uint8_t(0x02 + i);
    EXPECT_EQ(BiosPairFor(Char(digits[i])), (BiosKey{uint8_t(digits[i]), scan}));
    EXPECT_EQ(BiosPairFor(Char(digits[i], kShift)), (BiosKey{uint8_t(shifted[i]), scan}));
    EXPECT_EQ(BiosPairFor(Char(shifted[i])), (BiosKey{uint8_t(shifted[i]), scan}));
    // Alt replaces the scan code too, with a run from 0x78 for '1' to 0x83 for '='.
    EXPECT_EQ(BiosPairFor(Char(digits[i], kAlt)), (BiosKey{0, uint8_t(0x78 + i)}));
  }
}

TEST(KeysTest, FunctionKeysInAllFourRanges) {
  const NamedKey keys[12] = {NamedKey::F1, NamedKey::F2,  NamedKey::F3,  NamedKey::F4,
                             NamedKey::F5, NamedKey::F6,  NamedKey::F7,  NamedKey::F8,
                             NamedKey::F9, NamedKey::F10, NamedKey::F11, NamedKey::F12};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i + 1);
    // F11 and F12 came with the enhanced keyboard and got codes of their own, in pairs.
    uint8_t plain = i < 10 ? 0x3B + i : 0x85 + (i - 10);
    // F10, with i = 9, ends the first run at 0x5D, and F11 starts the second at 0x87. A single
    // formula would give F11 0x5E, which is the code of Ctrl+F1.
    uint8_t shift = i < 10 ? 0x54 + i : 0x87 + (i - 10);
    uint8_t ctrl = i < 10 ? 0x5E + i : 0x89 + (i - 10);
    uint8_t alt = i < 10 ? 0x68 + i : 0x8B + (i - 10);
    EXPECT_EQ(BiosPairFor(Named(keys[i])), (BiosKey{0, plain}));
    EXPECT_EQ(BiosPairFor(Named(keys[i], kShift)), (BiosKey{0, shift}));
    EXPECT_EQ(BiosPairFor(Named(keys[i], kCtrl)), (BiosKey{0, ctrl}));
    // For F12, i is 11, so the four expected codes are 0x86, 0x88, 0x8A and 0x8C.
    EXPECT_EQ(BiosPairFor(Named(keys[i], kAlt)), (BiosKey{0, alt}));
  }
}

TEST(KeysTest, GreyKeysUnderCtrlAndAlt) {
  struct Grey {
    NamedKey key;
    // Each Alt code in the table is the key's plain scan code plus 0x50, as 0x47 and 0x97 for
    // Home. The Ctrl codes keep no such fixed distance, so they have to be listed.
    uint8_t ctrl, alt;
  };
  const Grey greys[] = {
      {NamedKey::Home, 0x77, 0x97}, {NamedKey::Up, 0x8D, 0x98},    {NamedKey::PgUp, 0x84, 0x99},
      {NamedKey::Left, 0x73, 0x9B}, {NamedKey::Right, 0x74, 0x9D}, {NamedKey::End, 0x75, 0x9F},
      {NamedKey::Down, 0x91, 0xA0}, {NamedKey::PgDn, 0x76, 0xA1},  {NamedKey::Ins, 0x92, 0xA2},
      {NamedKey::Del, 0x93, 0xA3},
  };
  for (const Grey& grey : greys) {
    SCOPED_TRACE(int(grey.key));
    EXPECT_EQ(BiosPairFor(Named(grey.key, kCtrl)), (BiosKey{0, grey.ctrl}));
    EXPECT_EQ(BiosPairFor(Named(grey.key, kAlt)), (BiosKey{0, grey.alt}));
  }
  EXPECT_EQ(BiosPairFor(Named(NamedKey::Tab, kCtrl)), (BiosKey{0, 0x94}));
  EXPECT_EQ(BiosPairFor(Named(NamedKey::Tab, kAlt)), (BiosKey{0, 0xA5}));
  // Unlike the keys above, Backspace keeps its scan code under Ctrl and changes its character
  // instead, from 0x08 to 0x7F.
  EXPECT_EQ(BiosPairFor(Named(NamedKey::Backspace, kCtrl)), (BiosKey{0x7F, 0x0E}));
}

TEST(KeysTest, CombinationsTheBiosSwallowsGiveNothing) {
  const KeyPress swallowed[] = {
      Named(NamedKey::Del, kCtrl | kAlt),  // restarts the machine
      Char('1', kCtrl),
      Char(';', kCtrl),
      Char('/', kCtrl),
      Char('=', kCtrl),
      Char('\x01'),
      Char('\x7F'),
      Char(char(0xE9)),  // no key types these
  };
  for (const KeyPress& press : swallowed) {
    // Key and character are packed into one number that identifies the failing press. The cast
    // keeps 0xE9 at 233 where char is signed; without it the sum would go down instead of up.
    SCOPED_TRACE(int(press.key) * 256 + uint8_t(press.character));
    EXPECT_FALSE(BiosPairFor(press).has_value());
  }
  // Ctrl on the few punctuation keys that have a control character.
  EXPECT_EQ(BiosPairFor(Char('2', kCtrl)), (BiosKey{0x00, 0x03}));
  // The control character is the ASCII code of the key's symbol less 0x40: '^' on the 6 key is
  // 0x5E and gives 0x1E, and '[' is 0x5B and gives 0x1B.
  EXPECT_EQ(BiosPairFor(Char('6', kCtrl)), (BiosKey{0x1E, 0x07}));
  EXPECT_EQ(BiosPairFor(Char('[', kCtrl)), (BiosKey{0x1B, 0x1A}));
}

TEST(KeysTest, NamesAreTheScriptsSpelling) {
  EXPECT_EQ(NamedKeyFromName("PgUp"), NamedKey::PgUp);
  EXPECT_EQ(NamedKeyFromName("F10"), NamedKey::F10);
  EXPECT_EQ(NamedKeyFromName("Backspace"), NamedKey::Backspace);
  // Names are matched with their case, so "Esc" written small is unknown.
  EXPECT_FALSE(NamedKeyFromName("esc").has_value());
  EXPECT_FALSE(NamedKeyFromName("F13").has_value());
  EXPECT_FALSE(NamedKeyFromName("").has_value());
}

}  // namespace
}  // namespace pc
