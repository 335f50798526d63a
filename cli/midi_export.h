// The player's byte stream as a file: a Standard MIDI File (format 0, one track), or the raw log
// of bytes per interrupt.
//
// Two timings. The musical one (the default) makes a beat of four rows at the song's starting
// speed, so that a sequencer's bars and beats fall on the pattern's rows: at speed s a quarter
// note is 4 s timer interrupts of 32768 / 1193182 s, each interrupt kTicksPerInterrupt ticks.
// A tempo in whole microseconds cannot say that length exactly, so the tempo map corrects the
// drift for one beat whenever it has grown past kMaxDriftUs: every event stays within that of
// its real time, however long the song.
//
// The exact one has one MIDI tick per timer interrupt: with 521 ticks per quarter note and a
// tempo of 14308067 microseconds per quarter note a tick lasts 14308067 / 521 us, which is
// 4.7e-11 longer in relative terms: under 0.003 us in a minute of music; but its 4.19 beats a
// minute mean nothing musically.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/midi_router.h"

namespace cli {

inline constexpr uint16_t kTicksPerQuarter = 521;
inline constexpr uint32_t kMicrosecondsPerQuarter = 14308067;
inline constexpr uint32_t kTicksPerInterrupt = 20;  // 480 ticks a quarter at speed 6
inline constexpr int64_t kMaxDriftUs = 250;

struct TempoChange {
  uint64_t tick = 0;
  uint32_t microsecondsPerQuarter = 0;
};

// How interrupts become ticks, and the tempo map that gives ticks their time.
struct MidiTiming {
  uint16_t division = kTicksPerQuarter;  // ticks per quarter note
  uint32_t ticksPerInterrupt = 1;
  bool timeSignature = false;  // 4/4, for the musical form
  std::vector<TempoChange> tempo;
};

// One tick per interrupt, one tempo.
MidiTiming ExactTiming();
// A beat of four rows at `startSpeed` (1 to 15), with the tempo map that keeps every interrupt
// up to `endInterrupt` within kMaxDriftUs of its time.
MidiTiming MusicalTiming(int startSpeed, uint64_t endInterrupt);

struct LoggedMessage {
  uint64_t interrupt = 0;
  std::vector<uint8_t> bytes;  // with its status byte; a system exclusive from F0 to F7
};

// Cuts the log into messages at every status byte (a system exclusive runs to its F7). Every
// byte of the log is in exactly one message; data bytes before any status form a message of
// their own, with no status.
std::vector<LoggedMessage> SplitMessages(const std::vector<pc::MidiLogEntry>& log);

// The file's bytes: the title as the track name (when there is one), the time signature and the
// tempo map, every message at the tick of its interrupt, and the end of the track at
// `endInterrupt` or after the last message. Bytes without a status cannot be written in a MIDI
// file and are left out.
std::vector<uint8_t> StandardMidiFile(const std::vector<LoggedMessage>& messages,
                                      uint64_t endInterrupt, std::string_view title,
                                      const MidiTiming& timing = ExactTiming());

// "N: 90 3C 68 ..." for every interrupt that sent bytes, in upper-case hex, one line each.
std::string RawLog(const std::vector<pc::MidiLogEntry>& log);

}  // namespace cli
