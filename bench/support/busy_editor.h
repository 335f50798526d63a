// Bench support: the editor on a machine of the bench's own, its MIDI thrown away, with the
// busiest screen the player can make: a pattern whose every cell holds a note and a command,
// and an order list of 100 entries of it, at the main screen with both views drawn.
#pragma once

#include <cstdint>

#include "editor/editor.h"
#include "pc/machine.h"
#include "pc/midi.h"
#include "pc/mpu401.h"

namespace bench {

class NullBytes : public pc::MidiByteSink {
 public:
  void Byte(uint8_t) override {}
};

pc::MachineConfig QuietMachine();

struct BusyEditor {
  BusyEditor();

  pc::Machine machine{QuietMachine()};
  NullBytes bytes;
  pc::Mpu401 mpu;
  editor::Editor editor;
};

}  // namespace bench
