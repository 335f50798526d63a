#include "cli/midi_export.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pc/timer.h"
#include "player/timer_tick.h"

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

void AppendTempo(std::vector<uint8_t>& track, uint32_t microseconds) {
  track.insert(track.end(), {0xFF, 0x51, 0x03});
  track.push_back(uint8_t(microseconds >> 16));
  track.push_back(uint8_t(microseconds >> 8));
  track.push_back(uint8_t(microseconds));
}

// Interrupt n is due n x 32768 / 1193182 s after the start: in microseconds, exactly as a
// fraction.
constexpr int64_t kInterruptUsNumerator = int64_t(player::kFastDivisor) * 1'000'000;
constexpr int64_t kTimerHz = pc::kTimerClockHz;

}  // namespace

MidiTiming ExactTiming() {
  MidiTiming timing;
  timing.tempo = {TempoChange{0, kMicrosecondsPerQuarter}};
  return timing;
}

MidiTiming MusicalTiming(int startSpeed, uint64_t endInterrupt) {
  MidiTiming timing;
  const uint64_t interruptsPerBeat = 4 * uint64_t(std::clamp(startSpeed, 1, 15));
  timing.division = uint16_t(interruptsPerBeat * kTicksPerInterrupt);
  timing.ticksPerInterrupt = kTicksPerInterrupt;
  timing.timeSignature = true;
  // The beat's real length, rounded to the microsecond, is the tempo; beat by beat the map
  // compares where the file has got to with where the music is, and spends one beat at the
  // tempo that catches up when the two have come kMaxDriftUs apart.
  auto exactUs = [&](uint64_t beat) {
    __int128 numerator = (__int128)beat * interruptsPerBeat * kInterruptUsNumerator;
    return int64_t((numerator + kTimerHz / 2) / kTimerHz);
  };
  const uint32_t nominal = uint32_t(exactUs(1));
  const uint64_t beats = endInterrupt / interruptsPerBeat + 1;
  int64_t fileUs = 0;
  uint32_t current = 0;
  for (uint64_t beat = 0; beat < beats; ++beat) {
    int64_t drift = exactUs(beat + 1) - (fileUs + nominal);
    uint32_t tempo =
        std::llabs(drift) > kMaxDriftUs ? uint32_t(exactUs(beat + 1) - fileUs) : nominal;
    if (tempo != current) {
      timing.tempo.push_back(TempoChange{beat * timing.division, tempo});
      current = tempo;
    }
    fileUs += tempo;
  }
  return timing;
}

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
                                      uint64_t endInterrupt, std::string_view title,
                                      const MidiTiming& timing) {
  std::vector<uint8_t> track;
  if (!title.empty()) {
    track.insert(track.end(), {0x00, 0xFF, 0x03});
    AppendVarLength(track, title.size());
    track.insert(track.end(), title.begin(), title.end());
  }
  if (timing.timeSignature) {
    // 4/4, a click every quarter, eight 32nds a quarter.
    track.insert(track.end(), {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});
  }
  uint64_t tick = 0;
  size_t nextTempo = 0;
  // The tempo changes up to `until`, each before the messages of its tick.
  auto tempoUpTo = [&](uint64_t until) {
    for (; nextTempo < timing.tempo.size() && timing.tempo[nextTempo].tick <= until; ++nextTempo) {
      AppendVarLength(track, timing.tempo[nextTempo].tick - tick);
      tick = timing.tempo[nextTempo].tick;
      AppendTempo(track, timing.tempo[nextTempo].microsecondsPerQuarter);
    }
  };
  const uint64_t perInterrupt = timing.ticksPerInterrupt;
  for (const LoggedMessage& message : messages) {
    if (message.bytes.empty() || message.bytes[0] < 0x80) continue;
    const uint64_t at = message.interrupt * perInterrupt;
    tempoUpTo(at);
    AppendVarLength(track, at - tick);
    tick = at;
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
  const uint64_t end = std::max(endInterrupt * perInterrupt, tick);
  tempoUpTo(end);
  AppendVarLength(track, end - tick);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});

  std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
  Append32(file, 6);
  file.insert(file.end(), {0x00, 0x00, 0x00, 0x01});  // format 0, one track
  file.push_back(uint8_t(timing.division >> 8));
  file.push_back(uint8_t(timing.division));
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
