// What the manual viewer remembers between its openings.
#pragma once

#include <cstdint>

namespace editor {

struct ManualState {
  // The page shown last, from 0; the manual opens on it again.
  uint8_t page = 0;
};

}  // namespace editor
