#include "pc/sdl/key_map.h"

#include <cstring>

namespace pc {
namespace {

constexpr uint8_t kShiftBits = kLeftShift | kRightShift;

std::optional<NamedKey> NamedKeyFor(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
      return NamedKey::Esc;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return NamedKey::Enter;
    case SDLK_TAB:
      return NamedKey::Tab;
    case SDLK_BACKSPACE:
      return NamedKey::Backspace;
    case SDLK_SPACE:
      return NamedKey::Space;
    case SDLK_UP:
      return NamedKey::Up;
    case SDLK_DOWN:
      return NamedKey::Down;
    case SDLK_LEFT:
      return NamedKey::Left;
    case SDLK_RIGHT:
      return NamedKey::Right;
    case SDLK_HOME:
      return NamedKey::Home;
    case SDLK_END:
      return NamedKey::End;
    case SDLK_PAGEUP:
      return NamedKey::PgUp;
    case SDLK_PAGEDOWN:
      return NamedKey::PgDn;
    case SDLK_INSERT:
      return NamedKey::Ins;
    case SDLK_DELETE:
      return NamedKey::Del;
    default:
      break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) {
    return NamedKey(uint8_t(NamedKey::F1) + (key - SDLK_F1));
  }
  return std::nullopt;
}

// The keypad without Num Lock is the cursor block.
std::optional<NamedKey> KeypadNavigation(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_7:
      return NamedKey::Home;
    case SDL_SCANCODE_KP_8:
      return NamedKey::Up;
    case SDL_SCANCODE_KP_9:
      return NamedKey::PgUp;
    case SDL_SCANCODE_KP_4:
      return NamedKey::Left;
    case SDL_SCANCODE_KP_6:
      return NamedKey::Right;
    case SDL_SCANCODE_KP_1:
      return NamedKey::End;
    case SDL_SCANCODE_KP_2:
      return NamedKey::Down;
    case SDL_SCANCODE_KP_3:
      return NamedKey::PgDn;
    case SDL_SCANCODE_KP_0:
      return NamedKey::Ins;
    case SDL_SCANCODE_KP_PERIOD:
      return NamedKey::Del;
    default:
      return std::nullopt;
  }
}

// The unshifted character a key position carries on the US layout, 0 for none.
char UsCharacterAt(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return char('a' + (scancode - SDL_SCANCODE_A));
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return char('1' + (scancode - SDL_SCANCODE_1));
  }
  switch (scancode) {
    case SDL_SCANCODE_0:
      return '0';
    case SDL_SCANCODE_MINUS:
      return '-';
    case SDL_SCANCODE_EQUALS:
      return '=';
    case SDL_SCANCODE_LEFTBRACKET:
      return '[';
    case SDL_SCANCODE_RIGHTBRACKET:
      return ']';
    case SDL_SCANCODE_BACKSLASH:
      return '\\';
    case SDL_SCANCODE_NONUSHASH:
      return '\\';
    case SDL_SCANCODE_SEMICOLON:
      return ';';
    case SDL_SCANCODE_APOSTROPHE:
      return '\'';
    case SDL_SCANCODE_GRAVE:
      return '`';
    case SDL_SCANCODE_COMMA:
      return ',';
    case SDL_SCANCODE_PERIOD:
      return '.';
    case SDL_SCANCODE_SLASH:
      return '/';
    case SDL_SCANCODE_KP_DIVIDE:
      return '/';
    case SDL_SCANCODE_KP_MULTIPLY:
      return '*';
    case SDL_SCANCODE_KP_MINUS:
      return '-';
    case SDL_SCANCODE_KP_PLUS:
      return '+';
    case SDL_SCANCODE_KP_0:
      return '0';
    case SDL_SCANCODE_KP_PERIOD:
      return '.';
    default:
      break;
  }
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
    return char('1' + (scancode - SDL_SCANCODE_KP_1));
  }
  return 0;
}

bool PrintableAscii(SDL_Keycode key) {
  return key > 0x20 && key < 0x7F;
}

// The keystroke's modifiers as the key table takes them: one Shift bit for either side.
uint8_t PressModifiers(uint8_t flags) {
  uint8_t modifiers = flags & (kCtrl | kAlt);
  if (flags & kShiftBits) modifiers |= kLeftShift;
  return modifiers;
}

std::optional<BiosKey> Pair(KeyPress press, uint8_t flags) {
  std::optional<BiosKey> pair = BiosPairFor(press);
  if (pair) pair->heldFlags = flags;
  return pair;
}

}  // namespace

KeySource KeySourceFromSetting(const char* value) {
  return value && std::strcmp(value, "positions") == 0 ? KeySource::Positions
                                                       : KeySource::Characters;
}

uint8_t ShiftFlagsFor(uint16_t sdlModifiers) {
  uint8_t flags = 0;
  if (sdlModifiers & KMOD_RSHIFT) flags |= kRightShift;
  if (sdlModifiers & KMOD_LSHIFT) flags |= kLeftShift;
  if (sdlModifiers & KMOD_CTRL) flags |= kCtrl;
  if (sdlModifiers & KMOD_ALT) flags |= kAlt;
  return flags;
}

std::optional<BiosKey> KeyTranslator::Translate(const SDL_Event& event) {
  std::optional<BiosKey> key;
  if (event.type == SDL_KEYDOWN) {
    key = FromKeyDown(event.key);
    if (key) key->hostKey = HostKeyOf(event.key.keysym.scancode);
  } else if (event.type == SDL_TEXTINPUT) {
    key = FromText(event.text);
    if (key) key->hostKey = textKey_;
  }
  return key;
}

std::optional<BiosKey> KeyTranslator::FromKeyDown(const SDL_KeyboardEvent& key) {
  textPending_ = false;
  const uint8_t flags = ShiftFlagsFor(key.keysym.mod);
  const uint8_t modifiers = PressModifiers(flags);
  const SDL_Scancode scancode = key.keysym.scancode;

  bool numLock = (key.keysym.mod & KMOD_NUM) != 0;
  if (!numLock) {
    if (auto named = KeypadNavigation(scancode)) return Pair({*named, 0, modifiers}, flags);
  }
  if (auto named = NamedKeyFor(key.keysym.sym)) return Pair({*named, 0, modifiers}, flags);

  char usCharacter = UsCharacterAt(scancode);
  if (source_ == KeySource::Positions) {
    if (!usCharacter) return std::nullopt;
    return Pair({NamedKey::None, usCharacter, modifiers}, flags);
  }

  bool typesText = PrintableAscii(key.keysym.sym) || usCharacter != 0 ||
                   (key.keysym.sym >= 0x80 && !(key.keysym.sym & SDLK_SCANCODE_MASK));
  if (!typesText) return std::nullopt;  // modifiers, lock keys, media keys
  if (modifiers & (kCtrl | kAlt)) {
    // Ctrl and Alt combinations type no text: the key's own character, or for a key whose
    // character is not on a US keyboard, the US key in its place.
    char character = PrintableAscii(key.keysym.sym) ? char(key.keysym.sym) : usCharacter;
    if (!character) return std::nullopt;
    return Pair({NamedKey::None, character, modifiers}, flags);
  }
  textPending_ = true;
  textFlags_ = flags;
  textPosition_ = usCharacter;
  textKey_ = HostKeyOf(scancode);
  return std::nullopt;
}

std::optional<BiosKey> KeyTranslator::FromText(const SDL_TextInputEvent& text) {
  if (source_ == KeySource::Positions || !textPending_) return std::nullopt;
  textPending_ = false;
  unsigned char character = static_cast<unsigned char>(text.text[0]);
  bool digitKey = textPosition_ >= '0' && textPosition_ <= '9';
  if (character >= 0x80 && textPosition_ && !digitKey) {
    // Beyond ASCII on a letter-row key (a German umlaut on the US ';' key): no character of the
    // US keyboard, but the place still plays its piano key. A digit key's types nothing.
    BiosKey place;
    place.heldFlags = textFlags_;
    place.usPosition = textPosition_;
    return place;
  }
  // Characters beyond ASCII have no key on the US keyboard; a space came as its key already.
  if (character <= 0x20 || character >= 0x7F || text.text[1] != 0) return std::nullopt;
  // The character already carries the layout's Shift; the key table must not apply it twice.
  std::optional<BiosKey> pair =
      Pair({NamedKey::None, char(character), uint8_t(PressModifiers(textFlags_) & ~kLeftShift)},
           textFlags_);
  if (pair) pair->usPosition = textPosition_;
  return pair;
}

}  // namespace pc
