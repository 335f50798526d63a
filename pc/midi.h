// MIDI leaving the machine: bytes from an MPU-401 data port, assembled into whole messages,
// each stamped with the ideal time of the timer tick that produced it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pc {

struct MidiMessage {
  static constexpr int kCapacity = 48;  // the longest message the program sends is 11 bytes
  int64_t timeNs = 0;  // the deadline of the interrupt that wrote it (machine time)
  // A channel message the main flow wrote, not a timer tick (the editor's note preview, the
  // note-offs of a stop): a sink plays it as soon as it can, after what is queued before it,
  // instead of one fixed latency after `timeNs`, which keeps the ticks' rows on their grid.
  bool prompt = false;
  uint8_t length = 0;
  std::array<uint8_t, kCapacity> bytes{};
};

// Where whole messages go: the embedded synthesizer, an ALSA or JACK port, nowhere.
// Send may run on the timer thread: it must not block, lock or allocate.
class MidiSink {
 public:
  virtual ~MidiSink() = default;
  virtual void Send(const MidiMessage& message) = 0;
  // Everything should go quiet now (the machine is ending); called on the main thread.
  virtual void Silence() {}
};

// NOTEWRIGHT_MIDI_CLOCK, as the tools read it from the host and the editor from its DOS
// environment: "on" (in any case) sends MIDI clock and transport; anything else does not.
bool MidiClockSettingOn(std::string_view value);

// How many data bytes follow a status byte (0 for the system exclusive start, whose length
// its F7 end tells, and for real-time bytes).
int MidiDataBytes(uint8_t status);

// The one rule of where a message starts in a stream of MIDI bytes, for the router's assembler,
// the export's cuts and its file writer: at every status byte, except the F7 that ends a system
// exclusive, which belongs to it. A real-time byte (F8..FF) starts a message of its own.
inline constexpr bool StartsMidiMessage(uint8_t value, bool inSysEx) {
  return value >= 0x80 && !(inSysEx && value == 0xF7);
}

// What an MPU-401 hands its data bytes to.
class MidiByteSink {
 public:
  virtual ~MidiByteSink() = default;
  virtual void Byte(uint8_t value) = 0;
  // A real-time byte (F8..FF) due `laterNs` after the interrupt being handled: the MIDI clock
  // falls between interrupts when a row's interrupts do not divide by its six clocks. A sink
  // that keeps no time takes it as a plain byte.
  virtual void ByteLater(uint8_t value, int64_t laterNs) {
    (void)laterNs;
    Byte(value);
  }
};

// Cuts a byte stream into whole messages. Running status is honoured for a stream that uses it
// (the program itself never does); data bytes without any status are dropped; a real-time byte
// (F8..FF) passes through alone without breaking the message around it.
class MidiAssembler {
 public:
  // Returns true when `value` completed a message, which is then in `out` (timeNs untouched).
  bool Feed(uint8_t value, MidiMessage& out);
  void Reset() {
    length_ = 0;
    status_ = 0;
  }

 private:
  std::array<uint8_t, MidiMessage::kCapacity> pending_{};
  int length_ = 0;
  uint8_t status_ = 0;
  bool inSysEx_ = false;
};

}  // namespace pc
