// A soundtrack played to its end in deterministic time: a machine without a timer thread, an
// MPU-401 at 0x330 whose bytes are logged with the interrupt that wrote them, the player driven
// one timer interrupt at a time. What export, render and info are made from.
//
// A run goes slice by slice: what it sent in a slice can be written out before the next one
// plays, so that a tool holds a bounded amount of memory however long the song plays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/song_run.h"
#include "cli/song_source.h"
#include "pc/midi.h"
#include "pc/midi_router.h"
#include "song/song_header.h"

namespace pc {
class Machine;
}

namespace cli {

inline constexpr uint16_t kMpuBase = 0x330;
// Even a run asked for without limits ends here, at a day of music.
inline constexpr int64_t kLongestRunNs = 24LL * 3600 * 1'000'000'000;

struct RunRequest {
  StartPoint start;
  RunLimits limits;
  GmChoice gm = GmChoice::FromFile;
};

// What a run did, apart from what it sent.
struct RunSummary {
  RunEnd end = RunEnd::Playing;
  int rows = 0;
  int loops = 0;
  uint64_t endInterrupt = 0;
  uint16_t gmMode = 0;
  // Ticks per row of the first row played: the player's 6, or that row's speed digit.
  int startSpeed = 6;
  // The interrupt that played the first row (the start's own messages come before it).
  uint64_t firstRowInterrupt = 0;
  uint16_t endEntry = 0;      // the structure entry playback stood at when it ended
  ::song::SongHeader header;  // as loaded (before the pattern slot is written)
};

// The run played whole, with everything it sent.
struct RunRecord : RunSummary {
  std::vector<pc::MidiLogEntry> bytes;    // every byte sent, with its interrupt number
  std::vector<pc::MidiMessage> messages;  // the same as whole messages, at machine time
};

class OfflineRun {
 public:
  // Interrupts a slice plays (but the first, which ends at the first row).
  static constexpr uint64_t kSliceInterrupts = 256;

  // `messages` gets every whole message as it is made; `logBytes` keeps the bytes sent for
  // Bytes().
  OfflineRun(pc::MidiSink& messages, bool logBytes);
  // Every byte goes to `bytes` as the MPU-401 takes it, the quickest way to the exported form;
  // Machine().InterruptCount() is then the interrupt that sent it. Bytes() stays empty.
  explicit OfflineRun(pc::MidiByteSink& bytes);
  ~OfflineRun();
  OfflineRun(const OfflineRun&) = delete;
  OfflineRun& operator=(const OfflineRun&) = delete;

  // Loads the file and starts playing it. Returns an exit status: kExitOk, kExitRefused for a
  // refused file, kExitUsage when the request does not fit the song (a pattern it does not
  // hold); `error` says why.
  int Start(const std::vector<uint8_t>& file, const RunRequest& request, std::string& error);
  // Plays the next slice: the first ends once the first row has played, so that the summary's
  // start speed and header are final from the first call on; the next ones kSliceInterrupts
  // interrupts later. Ctrl+C ends the run (RunEnd::Interrupted). False when the run is over:
  // the summary is then complete, and Bytes() holds the last of them.
  bool Advance();
  // The bytes sent since the caller last emptied it, with their interrupts.
  std::vector<pc::MidiLogEntry>& Bytes() { return bytes_; }
  const RunSummary& Summary() const { return summary_; }
  // Machine time: every message still to come is at this time or later.
  int64_t NowNs() const;
  const pc::Machine& Machine() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  bool logBytes_;
  std::vector<pc::MidiLogEntry> bytes_;
  RunSummary summary_;
  bool playing_ = false;
  bool firstRowSeen_ = false;
};

// Loads the file and plays it whole. Returns an exit status as OfflineRun::Start does, with
// `record` filled for kExitOk (an illegal jump is recorded in record.end).
int RunOffline(const std::vector<uint8_t>& file, const RunRequest& request, RunRecord& record,
               std::string& error);

// Machine time of timer interrupt n at the editor's rate, as the machine counts it.
int64_t InterruptTimeNs(uint64_t interrupt);

}  // namespace cli
