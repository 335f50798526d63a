#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pc/sdl/key_map.h"
#include "pc/sdl/tests/sdl_events.h"

namespace pc {
namespace {

SDL_Event Text(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, text, sizeof event.text.text - 1);
  return event;
}

struct Case {
  const char* what;
  KeySource source;
  std::vector<SDL_Event> events;
  std::optional<KeyPress> expected;  // the keystroke, as the key table names it
  uint8_t heldFlags;
};

// Feeds the events in order; the last one must make the keystroke, none before it.
void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  KeyTranslator translator(c.source);
  std::optional<BiosKey> got;
  for (size_t i = 0; i < c.events.size(); ++i) {
    got = translator.Translate(c.events[i]);
    if (i + 1 < c.events.size()) {
      EXPECT_FALSE(got) << "event " << i << " made a keystroke of its own";
    }
  }
  if (!c.expected) {
    EXPECT_FALSE(got);
    return;
  }
  std::optional<BiosKey> want = BiosPairFor(*c.expected);
  ASSERT_TRUE(want);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->character, want->character);
  EXPECT_EQ(got->scan, want->scan);
  EXPECT_EQ(got->heldFlags, c.heldFlags);
}

constexpr auto kChars = KeySource::Characters;
constexpr auto kPositions = KeySource::Positions;

TEST(KeyTranslator, CharactersComeFromTheHostLayout) {
  const Case cases[] = {
      {"plain letter",
       kChars,
       {KeyDown('a', SDL_SCANCODE_A), Text("a")},
       KeyPress{NamedKey::None, 'a', 0},
       0},
      {"Shift+letter",
       kChars,
       {KeyDown('a', SDL_SCANCODE_A, KMOD_LSHIFT), Text("A")},
       KeyPress{NamedKey::None, 'A', 0},
       kLeftShift},
      // A layout whose digit key types '1' only with Shift: the typed '1' must not be shifted
      // again into '!'.
      {"shifted digit of another layout",
       kChars,
       {KeyDown('&', SDL_SCANCODE_1, KMOD_RSHIFT), Text("1")},
       KeyPress{NamedKey::None, '1', 0},
       kRightShift},
      // German layout: the key in the US 'y' place types 'z'.
      {"letter by character",
       kChars,
       {KeyDown('z', SDL_SCANCODE_Y), Text("z")},
       KeyPress{NamedKey::None, 'z', 0},
       0},
      {"text without a key", kChars, {Text("q")}, std::nullopt, 0},
      {"text beyond ASCII",
       kChars,
       {KeyDown(0xE9, SDL_SCANCODE_2), Text("\xC3\xA9")},
       std::nullopt,
       0},
      {"keypad digit with Num Lock",
       kChars,
       {KeyDown(SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM), Text("8")},
       KeyPress{NamedKey::None, '8', 0},
       0},
  };
  for (const Case& c : cases) Check(c);
}

TEST(KeyTranslator, CombinationsAndNamedKeysComeFromTheKeyEvent) {
  const Case cases[] = {
      {"Alt+X",
       kChars,
       {KeyDown('x', SDL_SCANCODE_X, KMOD_LALT)},
       KeyPress{NamedKey::None, 'x', kAlt},
       kAlt},
      {"Ctrl+Enter",
       kChars,
       {KeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RCTRL)},
       KeyPress{NamedKey::Enter, 0, kCtrl},
       kCtrl},
      {"Shift+Tab",
       kChars,
       {KeyDown(SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT)},
       KeyPress{NamedKey::Tab, 0, kLeftShift},
       kLeftShift},
      {"Shift+F1",
       kChars,
       {KeyDown(SDLK_F1, SDL_SCANCODE_F1, KMOD_RSHIFT)},
       KeyPress{NamedKey::F1, 0, kLeftShift},
       kRightShift},
      {"Ctrl+F3",
       kChars,
       {KeyDown(SDLK_F3, SDL_SCANCODE_F3, KMOD_LCTRL)},
       KeyPress{NamedKey::F3, 0, kCtrl},
       kCtrl},
      {"Shift+Ins",
       kChars,
       {KeyDown(SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_LSHIFT)},
       KeyPress{NamedKey::Ins, 0, kLeftShift},
       kLeftShift},
      {"keypad Enter",
       kChars,
       {KeyDown(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER)},
       KeyPress{NamedKey::Enter, 0, 0},
       0},
      {"keypad 8 without Num Lock",
       kChars,
       {KeyDown(SDLK_KP_8, SDL_SCANCODE_KP_8)},
       KeyPress{NamedKey::Up, 0, 0},
       0},
      // Ctrl on a key whose character is not ASCII: the US key in that place.
      {"Ctrl on a non-ASCII key",
       kChars,
       {KeyDown(0xE9, SDL_SCANCODE_2, KMOD_LCTRL)},
       KeyPress{NamedKey::None, '2', kCtrl},
       kCtrl},
      {"a bare modifier",
       kChars,
       {KeyDown(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT)},
       std::nullopt,
       0},
  };
  for (const Case& c : cases) Check(c);
}

TEST(KeyTranslator, CombinationTypesNoSecondKeystroke) {
  // Some hosts still send the text of Alt+x; it must not become a plain 'x'.
  KeyTranslator translator(kChars);
  EXPECT_TRUE(translator.Translate(KeyDown('x', SDL_SCANCODE_X, KMOD_LALT)));
  EXPECT_FALSE(translator.Translate(Text("x")));
}

TEST(KeyTranslator, PositionsFollowTheUsLayout) {
  const Case cases[] = {
      {"German z key",
       kPositions,
       {KeyDown('z', SDL_SCANCODE_Y)},
       KeyPress{NamedKey::None, 'y', 0},
       0},
      {"Shift on a position",
       kPositions,
       {KeyDown('&', SDL_SCANCODE_1, KMOD_LSHIFT)},
       KeyPress{NamedKey::None, '1', kLeftShift},
       kLeftShift},
      {"Alt on a position",
       kPositions,
       {KeyDown('q', SDL_SCANCODE_A, KMOD_LALT)},
       KeyPress{NamedKey::None, 'a', kAlt},
       kAlt},
      {"text is ignored", kPositions, {Text("q")}, std::nullopt, 0},
  };
  for (const Case& c : cases) Check(c);
  // The key event alone makes the keystroke; its text must not add a second one.
  KeyTranslator translator(kPositions);
  EXPECT_TRUE(translator.Translate(KeyDown('z', SDL_SCANCODE_Y)));
  EXPECT_FALSE(translator.Translate(Text("z")));
}

// The piano keys are played by place: a typed key also tells where it lies on the US keyboard,
// and a letter-row key whose character lies beyond ASCII comes as that place alone.
TEST(KeyTranslator, TypedKeysCarryTheirUsPlace) {
  struct PlaceCase {
    const char* what;
    std::vector<SDL_Event> events;
    uint8_t character;
    uint8_t scan;
    char usPosition;
  };
  const PlaceCase cases[] = {
      {"AZERTY: q in the US a place", {KeyDown('q', SDL_SCANCODE_A), Text("q")}, 'q', 0x10, 'a'},
      {"AZERTY: a in the US q place", {KeyDown('a', SDL_SCANCODE_Q), Text("a")}, 'a', 0x1E, 'q'},
      {"QWERTZ: umlaut in the US ; place",
       {KeyDown(0xF6, SDL_SCANCODE_SEMICOLON), Text("\xC3\xB6")},
       0,
       0,
       ';'},
      {"US: the same place and character",
       {KeyDown('k', SDL_SCANCODE_K), Text("k")},
       'k',
       0x25,
       'k'},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    KeyTranslator translator(kChars);
    std::optional<BiosKey> got;
    for (const SDL_Event& event : c.events) got = translator.Translate(event);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->character, c.character);
    EXPECT_EQ(got->scan, c.scan);
    EXPECT_EQ(got->usPosition, c.usPosition);
  }
}

TEST(KeySettings, SourceAndShiftFlags) {
  EXPECT_EQ(KeySourceFromSetting("positions"), kPositions);
  EXPECT_EQ(KeySourceFromSetting(nullptr), kChars);
  EXPECT_EQ(KeySourceFromSetting("characters"), kChars);
  EXPECT_EQ(ShiftFlagsFor(KMOD_LSHIFT | KMOD_RALT), kLeftShift | kAlt);
  EXPECT_EQ(ShiftFlagsFor(KMOD_RSHIFT | KMOD_LCTRL | KMOD_NUM), kRightShift | kCtrl);
}

}  // namespace
}  // namespace pc
