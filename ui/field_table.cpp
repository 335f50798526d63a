// The FieldTable's slots and the characters text fields accept.
#include <algorithm>
#include <cstring>

#include "ui/toolkit.h"

namespace ui {
namespace {

// Letters, digits, blank, punctuation and the accented letters of code page 437. The
// apostrophe is added for the editor only; the tilde would start a colour escape and is never
// accepted.
constexpr const char kStandardPunctuation[] = "!#$%^&*()<>?.,;:-_=+\\|/[]{}@\" ";
constexpr uint8_t kAccentedLetters[] = {0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0x94, 0x81,
                                        0x84, 0x89, 0x93, 0x8F, 0x90, 0x99, 0x9A};

bool InStandardSet(uint8_t c, bool withApostrophe) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (c == '\'') return withApostrophe;
  if (c != 0 && std::strchr(kStandardPunctuation, c) != nullptr) return true;
  return std::find(std::begin(kAccentedLetters), std::end(kAccentedLetters), c) !=
         std::end(kAccentedLetters);
}

bool ValidSlot(int slot) {
  return slot >= 0 && slot < kFieldSlots;
}

}  // namespace

bool UiToolkit::TextCharacterAccepted(uint8_t character, const char* textCharacters) const {
  if (character == '~') return false;
  if (textCharacters == kStandardCharacters) {
    return InStandardSet(character, variant_ == ToolkitVariant::Editor);
  }
  for (const auto* p = reinterpret_cast<const uint8_t*>(textCharacters); *p != 0xFF; ++p) {
    if (*p == character) return true;
  }
  return false;
}

void UiToolkit::ClearFields() {
  for (auto& slot : fields_.text) slot.fill(' ');
  fields_.numeric.fill(NumericSlot{});
}

void UiToolkit::SetFieldText(int slot, const char* text) {
  if (!ValidSlot(slot)) return;
  auto& bytes = fields_.text[slot];
  bytes.fill(' ');
  for (int i = 0; i < kFieldTextBytes && text[i] != 0; ++i) bytes[i] = uint8_t(text[i]);
}

void UiToolkit::GetFieldText(int slot, uint8_t* destination) const {
  if (!ValidSlot(slot)) return;
  for (uint8_t byte : fields_.text[slot]) {
    if (byte == 0) break;
    *destination++ = byte;
  }
}

void UiToolkit::SetFieldValue(int slot, uint32_t value, uint8_t hundredths) {
  if (ValidSlot(slot)) fields_.numeric[slot] = {value, hundredths};
}

NumericSlot UiToolkit::GetFieldValue(int slot) const {
  return ValidSlot(slot) ? fields_.numeric[slot] : NumericSlot{};
}

}  // namespace ui
