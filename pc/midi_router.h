// Between an MPU-401's data port and a MIDI sink: whole messages, stamped with machine time,
// and (for the script driver) a log of every byte with the interrupt that wrote it.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/midi.h"

namespace pc {

class Machine;

struct MidiLogEntry {
  uint64_t interrupt = 0;  // interrupts fired before the byte was written (during: its number)
  uint8_t value = 0;
};

class MidiRouter : public MidiByteSink {
 public:
  MidiRouter(Machine& machine, MidiSink* sink) : machine_(machine), sink_(sink) {}

  void Byte(uint8_t value) override;

  void SetSink(MidiSink* sink) { sink_ = sink; }
  MidiSink* Sink() const { return sink_; }

  // The log grows without bound, so only deterministic runs keep one.
  void EnableLog(bool on) { logging_ = on; }
  std::vector<MidiLogEntry> TakeLog();
  const std::vector<MidiLogEntry>& Log() const { return log_; }

 private:
  Machine& machine_;
  MidiSink* sink_;
  MidiAssembler assembler_;
  MidiMessage message_;
  bool logging_ = false;
  std::vector<MidiLogEntry> log_;
};

}  // namespace pc
