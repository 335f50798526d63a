// What the main menu remembers between its openings.
#pragma once

#include <cstdint>

namespace editor {

struct MenuState {
  // The entry chosen last (0..7): the menu opens with its bar there. A cancelled menu leaves it.
  uint8_t lastMenuChoice = 0;
};

}  // namespace editor
