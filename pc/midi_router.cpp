#include "pc/midi_router.h"

#include "pc/machine.h"

namespace pc {

void MidiRouter::Byte(uint8_t value) {
  if (logging_) log_.push_back(MidiLogEntry{machine_.InterruptCount(), value});
  if (assembler_.Feed(value, message_)) {
    message_.timeNs = machine_.NowNs();
    if (sink_) sink_->Send(message_);
  }
}

std::vector<MidiLogEntry> MidiRouter::TakeLog() {
  std::vector<MidiLogEntry> taken;
  taken.swap(log_);
  return taken;
}

}  // namespace pc
