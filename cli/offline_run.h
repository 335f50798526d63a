// A soundtrack played to its end in deterministic time: a machine without a timer thread, an
// MPU-401 at 0x330 whose bytes are logged with the interrupt that wrote them, the player driven
// one timer interrupt at a time. What export, render and info are made from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/song_run.h"
#include "cli/song_source.h"
#include "pc/midi.h"
#include "pc/midi_router.h"
#include "song/song_header.h"

namespace cli {

inline constexpr uint16_t kMpuBase = 0x330;
// Even a run asked for without limits ends here, at a day of music.
inline constexpr int64_t kLongestRunNs = 24LL * 3600 * 1'000'000'000;

struct RunRequest {
  StartPoint start;
  RunLimits limits;
  GmChoice gm = GmChoice::FromFile;
};

struct RunRecord {
  RunEnd end = RunEnd::Playing;
  int rows = 0;
  int loops = 0;
  uint64_t endInterrupt = 0;
  uint16_t gmMode = 0;
  // Ticks per row of the first row played: the player's 6, or that row's speed digit.
  int startSpeed = 6;
  uint16_t endEntry = 0;                  // the structure entry playback stood at when it ended
  ::song::SongHeader header;              // as loaded (before the pattern slot is written)
  std::vector<pc::MidiLogEntry> bytes;    // every byte sent, with its interrupt number
  std::vector<pc::MidiMessage> messages;  // the same as whole messages, at machine time
};

// Loads the file and plays it. Returns an exit status: kExitOk with `record` filled (an
// illegal jump is recorded in record.end), kExitRefused for a refused file, kExitUsage when the
// request does not fit the song (a pattern it does not hold); `error` says why.
int RunOffline(const std::vector<uint8_t>& file, const RunRequest& request, RunRecord& record,
               std::string& error);

// Machine time of timer interrupt n at the editor's rate, as the machine counts it.
int64_t InterruptTimeNs(uint64_t interrupt);

}  // namespace cli
