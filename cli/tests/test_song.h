// Test support for the command-line tools: soundtrack files built in a few lines, the player
// run directly as a reference, a reader for the MIDI files the export writes, and runs of the
// built `notewright` binary.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "song/song_header.h"

namespace cli::testing {

using PatternBytes = std::array<uint8_t, song::pattern::kBlockBytes>;

// A soundtrack as NewSong leaves it, with patterns added; Bytes() is its .TRK file.
class TestSong {
 public:
  TestSong();
  void AddPatterns(int count);
  void Note(int pattern, int track, int row, uint8_t note);
  void Effect(int pattern, int track, int row, uint8_t effect, uint8_t parameter = 0);
  void Setting(song::TrackSetting kind, int pattern, int track, uint8_t value) {
    header.setting(kind, pattern, track) = value;
  }
  // Entries from 0 on: pattern numbers, kOrderGoTo or kOrderStop.
  void Order(std::initializer_list<uint8_t> entries);
  std::vector<uint8_t> Bytes() const;

  song::SongHeader header;
  std::vector<PatternBytes> patterns;
};

// One message as a reader sees it: the tick (or timer interrupt) and its bytes, a system
// exclusive from F0 to F7.
struct TimedBytes {
  uint64_t tick = 0;
  std::vector<uint8_t> bytes;
  bool operator==(const TimedBytes&) const = default;
};
std::string Describe(const std::vector<TimedBytes>& messages);

// The player run directly, as the editor's timer interrupt drives it, from entry `start`
// until it stops by itself (at most `maxTicks`): every message with the tick that sent it
// (0 for Player::Start's).
std::vector<TimedBytes> ReferenceRun(const TestSong& song, uint16_t start = 0, uint16_t gmMode = 0,
                                     int maxTicks = 200000);

struct MidiFileContents {
  bool ok = false;
  std::string problem;
  int format = -1, tracks = 0, division = 0;
  uint32_t tempo = 0;                                   // the first tempo
  std::vector<std::pair<uint64_t, uint32_t>> tempoMap;  // every tempo event: tick, us a quarter
  bool timeSignature44 = false;
  bool runningStatus = false;        // a channel message without its status byte
  std::vector<TimedBytes> messages;  // channel and system exclusive messages
  uint64_t endTick = 0;              // of the end of the track
};
MidiFileContents ReadMidiFile(const std::vector<uint8_t>& file);
// The time of `tick` in seconds, as a reader of the file's tempo map finds it.
double SecondsAt(const MidiFileContents& file, uint64_t tick);

// A scratch directory of its own, removed at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& Path() const { return path_; }
  std::vector<std::string> Names() const;  // every entry, hidden ones included

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};
// Runs the built notewright with `arguments` (each quoted), in `directory`; `environment` is
// put before it as words of env(1): "-u", "NAME" or "NAME=value".
ToolRun RunNotewright(const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory,
                      const std::vector<std::string>& environment = {});
// The same with the tool's standard output a pipe, read whole into `out`.
ToolRun RunNotewrightIntoPipe(const std::vector<std::string>& arguments,
                              const std::filesystem::path& directory);

// One pattern, two notes (tracks 1 and 2, rows 0 and 8), then the Stop: a song that plays
// for a moment and ends, for the tests of how the tools write and end.
TestSong ShortSong();

}  // namespace cli::testing
