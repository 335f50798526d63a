#include "pc/midi_router.h"

#include "pc/machine.h"

namespace pc {

void MidiRouter::Byte(uint8_t value) {
  machine_.midiLog.Record(machine_.InterruptCount(), value);
  if (assembler_.Feed(value, message_)) {
    message_.timeNs = machine_.NowNs();
    if (sink_) sink_->Send(message_);
  }
}

}  // namespace pc
