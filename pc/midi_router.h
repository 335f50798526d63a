// Between an MPU-401's data port and a MIDI sink: whole messages, stamped with machine time,
// and (for the script driver) a log of every byte with the interrupt that wrote it.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/machine_parts.h"
#include "pc/midi.h"

namespace pc {

class MidiLog;

struct MidiLogEntry {
  uint64_t interrupt = 0;  // interrupts fired before the byte was written (during: its number)
  uint8_t value = 0;
  int64_t timeNs = 0;  // machine time the byte is stamped with (its interrupt's deadline)
};

class MidiRouter : public MidiByteSink {
 public:
  // `log` is the machine-wide byte log (recording only while it is enabled).
  MidiRouter(const MachineClock& clock, MidiLog& log, MidiSink* sink)
      : clock_(clock), log_(log), sink_(sink) {}

  void Byte(uint8_t value) override;
  // Logged with its interrupt like any byte, and stamped `laterNs` after that interrupt's
  // deadline. It is a message of its own and leaves the assembler's pending message alone.
  void ByteLater(uint8_t value, int64_t laterNs) override;

  void SetSink(MidiSink* sink) { sink_ = sink; }
  MidiSink* Sink() const { return sink_; }

  void Reset() { assembler_.Reset(); }

 private:
  const MachineClock& clock_;
  MidiLog& log_;
  MidiSink* sink_;
  MidiAssembler assembler_;
  MidiMessage message_;
};

// Every byte written to any MPU-401 data port, with the interrupt that wrote it. It grows
// without bound, so only deterministic runs (the script driver, tests) switch it on.
class MidiLog {
 public:
  void Enable(bool on) { enabled_ = on; }
  bool Enabled() const { return enabled_; }
  void Record(uint64_t interrupt, uint8_t value, int64_t timeNs = 0) {
    if (enabled_) entries_.push_back(MidiLogEntry{interrupt, value, timeNs});
  }
  std::vector<MidiLogEntry> Take() {
    std::vector<MidiLogEntry> taken;
    taken.swap(entries_);
    return taken;
  }
  const std::vector<MidiLogEntry>& Entries() const { return entries_; }
  // Moves the entries to the end of `out` and empties the log, which keeps `out`'s room when
  // that was empty: a run read part by part allocates nothing more once both have grown.
  void MoveTo(std::vector<MidiLogEntry>& out) {
    if (out.empty()) {
      out.swap(entries_);
    } else {
      out.insert(out.end(), entries_.begin(), entries_.end());
    }
    entries_.clear();
  }

 private:
  bool enabled_ = false;
  std::vector<MidiLogEntry> entries_;
};

}  // namespace pc
