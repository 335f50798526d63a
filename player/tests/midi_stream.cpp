/*
 * Turns recorded MIDI bytes into text that tests can compare, and checks a stream against the
 * messages the program may send. The logs share one formatter that breaks lines at status bytes;
 * the log of one channel filters the bytes before handing them over. The checker walks the stream
 * once, tracking whether a system exclusive is open and how many data bytes the current message
 * still needs, and returns at the first fault.
 */
#include "midi_stream.h"

#include <cstdio>

namespace player::testing {
namespace {

// The channel messages the program sends, with the data bytes each takes: note-off
// 80+ch key 7F, note-on 90+ch key velocity, controller B0+ch number value, program change
// C0+ch program, pitch bend E0+ch low high. A0 and D0 (pressure) are never sent.
struct ChannelMessageKind {
  uint8_t status;  // high nibble
  int dataBytes;
};
constexpr ChannelMessageKind kSentKinds[] = {
    {0x80, 2}, {0x90, 2}, {0xB0, 2}, {0xC0, 1}, {0xE0, 2},
};

// -1 for a status the program never sends.
int DataBytesOf(uint8_t status) {
  for (const ChannelMessageKind& kind : kSentKinds) {
    // The low nibble is the channel and is masked off. CheckStream deals with 0xF0 and above
    // itself, so from there only A0 and D0 statuses end in -1.
    if ((status & 0xF0) == kind.status) return kind.dataBytes;
  }
  return -1;
}

std::string Hex(uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

std::string Lines(const std::vector<StampedByte>& bytes, bool onlyTick, int tick) {
  std::string log;
  bool open = false;
  int lineTick = -1;
  for (const StampedByte& byte : bytes) {
    if (onlyTick && byte.tick != tick) continue;
    // F7 stays on the line of the system exclusive it closes. A change of tick also breaks the
    // line, even inside a message, so each byte stands under its own tick.
    bool starts = (byte.value >= 0x80 && byte.value != 0xF7) || byte.tick != lineTick;
    if (starts) {
      if (open) log += '\n';
      // This blank and the one before each byte make the two after the tick, as in "0  B3 5B 28".
      log += std::to_string(byte.tick) + " ";
      lineTick = byte.tick;
      open = true;
    }
    log += " " + Hex(byte.value);
  }
  if (open) log += '\n';
  return log;
}

}  // namespace

std::string MidiRecorder::Log() const {
  return Lines(bytes, false, 0);
}
std::string MidiRecorder::LogOfTick(int tick) const {
  return Lines(bytes, true, tick);
}

std::string MidiRecorder::LogOfChannel(int channel) const {
  std::vector<StampedByte> kept;
  bool keep = false;
  for (const StampedByte& byte : bytes) {
    if (byte.value >= 0x80 && byte.value != 0xF7) {
      // A status byte decides for the data bytes after it: for channel 3, B3 keeps 5B 28 and a
      // following B4 drops its own. F0 turns keeping off, so a system exclusive is left out whole.
      keep = byte.value < 0xF0 && (byte.value & 0x0F) == channel;
    }
    if (keep) kept.push_back(byte);
  }
  return Lines(kept, false, 0);
}

std::string MidiRecorder::NoteOns() const {
  std::string words;
  // Stopping one short keeps the read of the key inside the vector; i + 1 also avoids the wrap
  // that size() - 1 would have on an empty one.
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if ((bytes[i].value & 0xF0) != 0x90) continue;
    if (!words.empty()) words += ' ';
    words += std::to_string(bytes[i].tick) + ":" + std::to_string(bytes[i + 1].value);
  }
  return words;
}

std::string CheckStream(const std::vector<uint8_t>& stream) {
  int expected = 0;  // data bytes the open channel message still needs
  bool inSysEx = false;
  for (size_t i = 0; i < stream.size(); ++i) {
    uint8_t value = stream[i];
    std::string at = " at byte " + std::to_string(i);
    if (inSysEx) {
      if (value == 0xF7) {
        inSysEx = false;
      } else if (value >= 0x80) {
        // Stricter than MIDI itself, which allows real-time bytes such as F8 inside a system
        // exclusive.
        return "system exclusive broken by " + Hex(value) + at;
      }
      continue;
    }
    if (value >= 0x80) {
      if (expected > 0) return "message split by " + Hex(value) + at;
      if (value == 0xF0) {
        inSysEx = true;
      } else if (value >= 0xF0) {
        // An F7 with no system exclusive open also ends here.
        return "unexpected system byte " + Hex(value) + at;
      } else {
        expected = DataBytesOf(value);
        if (expected < 0) return "status byte " + Hex(value) + " of a message never sent" + at;
      }
      continue;
    }
    // Running status is caught here: in 90 3C 40 3E 40 the count is back to 0 after 40, so 3E at
    // byte 3 is the fault.
    if (expected == 0) return "data byte " + Hex(value) + " without its status byte" + at;
    --expected;
  }
  if (inSysEx) return "system exclusive not closed";
  if (expected > 0) return "last message incomplete";
  return "";
}

std::string CheckStream(const std::vector<StampedByte>& stream) {
  std::vector<uint8_t> values;
  values.reserve(stream.size());
  for (const StampedByte& byte : stream) values.push_back(byte.value);
  return CheckStream(values);
}

}  // namespace player::testing
