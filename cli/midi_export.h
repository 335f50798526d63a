// The player's byte stream as a file: a Standard MIDI File (format 0, one track) with one MIDI
// tick per timer interrupt, or the raw log of bytes per interrupt.
//
// Timing: a timer interrupt comes every 32768 / 1193182 s. With 521 ticks per quarter note and
// a tempo of 14308067 microseconds per quarter note a tick lasts 14308067 / 521 us, which is
// 4.7e-11 longer in relative terms: under 0.003 us in a minute of music.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/midi_router.h"

namespace cli {

inline constexpr uint16_t kTicksPerQuarter = 521;
inline constexpr uint32_t kMicrosecondsPerQuarter = 14308067;

struct LoggedMessage {
  uint64_t interrupt = 0;
  std::vector<uint8_t> bytes;  // with its status byte; a system exclusive from F0 to F7
};

// Cuts the log into messages at every status byte (a system exclusive runs to its F7). Every
// byte of the log is in exactly one message; data bytes before any status form a message of
// their own, with no status.
std::vector<LoggedMessage> SplitMessages(const std::vector<pc::MidiLogEntry>& log);

// The file's bytes: the tempo (and the title as the track name, when there is one), every
// message at the tick of its interrupt, and the end of the track at `endInterrupt` or after
// the last message. Bytes without a status cannot be written in a MIDI file and are left out.
std::vector<uint8_t> StandardMidiFile(const std::vector<LoggedMessage>& messages,
                                      uint64_t endInterrupt, std::string_view title);

// "N: 90 3C 68 ..." for every interrupt that sent bytes, in upper-case hex, one line each.
std::string RawLog(const std::vector<pc::MidiLogEntry>& log);

}  // namespace cli
