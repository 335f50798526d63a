#include "cli/midi_export.h"

#include <algorithm>
#include <cstdio>

namespace cli {
namespace {

constexpr uint8_t kSysEx = 0xF0;
constexpr uint8_t kEndOfSysEx = 0xF7;

void Append32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void AppendVarLength(std::vector<uint8_t>& out, uint64_t value) {
  uint8_t groups[10];
  int count = 0;
  groups[count++] = uint8_t(value & 0x7F);
  while (value >>= 7) groups[count++] = uint8_t(0x80 | (value & 0x7F));
  while (count) out.push_back(groups[--count]);
}

}  // namespace

std::vector<LoggedMessage> SplitMessages(const std::vector<pc::MidiLogEntry>& log) {
  std::vector<LoggedMessage> messages;
  bool inSysEx = false;
  for (const pc::MidiLogEntry& entry : log) {
    const bool status = entry.value >= 0x80;
    const bool continues = !messages.empty() && (inSysEx ? entry.value != kSysEx : !status);
    if (!continues) messages.push_back(LoggedMessage{entry.interrupt, {}});
    messages.back().bytes.push_back(entry.value);
    if (entry.value == kSysEx) inSysEx = true;
    if (entry.value == kEndOfSysEx) inSysEx = false;
  }
  return messages;
}

std::vector<uint8_t> StandardMidiFile(const std::vector<LoggedMessage>& messages,
                                      uint64_t endInterrupt, std::string_view title) {
  std::vector<uint8_t> track;
  // Tempo at tick 0.
  track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
  track.push_back(uint8_t(kMicrosecondsPerQuarter >> 16));
  track.push_back(uint8_t(kMicrosecondsPerQuarter >> 8));
  track.push_back(uint8_t(kMicrosecondsPerQuarter));
  if (!title.empty()) {
    track.insert(track.end(), {0x00, 0xFF, 0x03});
    AppendVarLength(track, title.size());
    track.insert(track.end(), title.begin(), title.end());
  }
  uint64_t tick = 0;
  for (const LoggedMessage& message : messages) {
    if (message.bytes.empty() || message.bytes[0] < 0x80) continue;
    AppendVarLength(track, message.interrupt - tick);
    tick = message.interrupt;
    if (message.bytes[0] == kSysEx) {
      // F0, the length, then everything after the F0 up to and including the F7.
      track.push_back(kSysEx);
      AppendVarLength(track, message.bytes.size() - 1);
      track.insert(track.end(), message.bytes.begin() + 1, message.bytes.end());
    } else {
      // Each message keeps its status byte: no running status in the file either.
      track.insert(track.end(), message.bytes.begin(), message.bytes.end());
    }
  }
  AppendVarLength(track, std::max(endInterrupt, tick) - tick);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});

  std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
  Append32(file, 6);
  file.insert(file.end(), {0x00, 0x00, 0x00, 0x01});  // format 0, one track
  file.push_back(uint8_t(kTicksPerQuarter >> 8));
  file.push_back(uint8_t(kTicksPerQuarter));
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  Append32(file, uint32_t(track.size()));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

std::string RawLog(const std::vector<pc::MidiLogEntry>& log) {
  std::string out;
  for (size_t i = 0; i < log.size(); ++i) {
    if (i == 0 || log[i].interrupt != log[i - 1].interrupt) {
      if (i != 0) out += '\n';
      out += std::to_string(log[i].interrupt) + ":";
    }
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", log[i].value);
    out += hex;
  }
  if (!out.empty()) out += '\n';
  return out;
}

}  // namespace cli
