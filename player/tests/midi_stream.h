// Test support: a recording MIDI byte sink, the stream rules every output must keep, and the
// readable "tick  bytes" log the tests compare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/midi.h"

namespace player::testing {

struct StampedByte {
  int tick = 0;
  uint8_t value = 0;
};

class MidiRecorder : public pc::MidiByteSink {
 public:
  void Byte(uint8_t value) override { bytes.push_back(StampedByte{tick, value}); }

  int tick = 0;  // the label of the bytes that follow
  std::vector<StampedByte> bytes;

  // One line per message: the tick, two blanks, the bytes in hexadecimal.
  std::string Log() const;
  std::string LogOfTick(int tick) const;
  // Only the channel messages of one channel.
  std::string LogOfChannel(int channel) const;
  // The ticks and keys of the note-ons, as "tick:key" words.
  std::string NoteOns() const;
  void Clear() { bytes.clear(); }
};

// Empty when the stream keeps the rules: every channel message one of the kinds the program
// sends (note-off, note-on, controller, program change, pitch bend), complete and led by its
// status byte (no running status), data bytes below 0x80, system exclusive closed by F7, no
// message split by another. Otherwise a description of the first fault.
std::string CheckStream(const std::vector<uint8_t>& stream);
std::string CheckStream(const std::vector<StampedByte>& stream);

}  // namespace player::testing
