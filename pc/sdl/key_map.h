// Host keys to the keystrokes of a US enhanced PC keyboard.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "pc/keyboard.h"
#include "pc/keys.h"

namespace pc {

// Where a printable key's character comes from.
enum class KeySource : uint8_t {
  Characters,  // what the host layout types (the default)
  Positions,   // the key's place on a US keyboard, so the piano keys sit alike on every layout
};

// NOTEWRIGHT_KEYS=positions selects Positions; anything else, or nothing, Characters.
KeySource KeySourceFromSetting(const char* value);

// The BIOS shift-flag bits for SDL's modifier state.
uint8_t ShiftFlagsFor(uint16_t sdlModifiers);

// The physical key a keystroke of this scan code comes from (BiosKey::hostKey), never 0.
inline uint16_t HostKeyOf(SDL_Scancode scancode) {
  return uint16_t(scancode + 1);
}

// Turns SDL key and text events into keystrokes. A printable key typed without Ctrl or Alt
// takes its character from the text event that follows its key event, so that Shift and AltGr
// give what the host layout prints on the key; combinations with Ctrl or Alt type no text and
// are taken from the key event. Every keystroke carries its physical key (`hostKey`), so that
// the key's release can be told. Such a keystroke also carries the key's US place
// (`usPosition`); a key whose character lies beyond ASCII comes as its place alone, with no
// character and no scan code, which only the pattern editor's piano keys take.
class KeyTranslator {
 public:
  explicit KeyTranslator(KeySource source) : source_(source) {}

  // The keystroke this event makes, if any.
  std::optional<BiosKey> Translate(const SDL_Event& event);
  // Forgets a key whose text has not arrived (input was dropped meanwhile).
  void Reset() { textPending_ = false; }

 private:
  std::optional<BiosKey> FromKeyDown(const SDL_KeyboardEvent& key);
  std::optional<BiosKey> FromText(const SDL_TextInputEvent& text);

  KeySource source_;
  bool textPending_ = false;  // a printable key went down; its character comes as text
  uint8_t textFlags_ = 0;     // the shift flags held when it went down
  char textPosition_ = 0;     // its place on the US keyboard
  uint16_t textKey_ = 0;      // its physical key
};

}  // namespace pc
