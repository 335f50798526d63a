// What the mixer panel remembers between its openings.
#pragma once

#include <cstdint>

namespace editor {

struct MixerState {
  // The selected slider, 0 (Midi) to 6 (Gain).
  uint8_t mixerSelection = 0;
};

}  // namespace editor
