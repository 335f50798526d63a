#include "pc/midi_router.h"

namespace pc {

void MidiRouter::Byte(uint8_t value) {
  if (log_.Enabled()) log_.Record(clock_.InterruptCount(), value, clock_.NowNs());
  if (assembler_.Feed(value, message_)) {
    message_.timeNs = clock_.NowNs();
    // A channel message of the main flow (the note preview, a stop's note-offs) is prompt. A
    // system-exclusive one (the reverb and chorus types at a start, or from the menu) keeps its
    // time: it changes the effects the music is mixed in, and stays on the tick grid with it.
    uint8_t status = message_.bytes[0];
    // A real-time byte of the main flow (the MIDI clock's Stop, sent before a stop's
    // note-offs) is prompt too, so that those note-offs do not wait behind it.
    const bool channel = status >= 0x80 && status < 0xF0;
    message_.prompt = !clock_.InInterrupt() && (channel || status >= 0xF8);
    if (sink_) sink_->Send(message_);
  }
}

void MidiRouter::ByteLater(uint8_t value, int64_t laterNs) {
  if (log_.Enabled()) log_.Record(clock_.InterruptCount(), value, clock_.NowNs() + laterNs);
  MidiMessage message;
  message.timeNs = clock_.NowNs() + laterNs;
  message.length = 1;
  message.bytes[0] = value;
  if (sink_) sink_->Send(message);
}

}  // namespace pc
