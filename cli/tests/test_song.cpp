/*
 * Builds small soundtracks in memory and gives the tests something to hold the tools' output
 * against. A TestSong keeps its patterns uncompressed: ReferenceRun lends those blocks straight to
 * the player, while Bytes() compresses them into a file for code that loads one. ReferenceRun and
 * ReadMidiFile both deliver whole messages as TimedBytes, so a direct run and a parsed export can
 * be compared message by message. The remaining helpers run the built binary through the shell and
 * collect its output in a ScratchDir that is deleted when the run returns.
 */
#include "test_song.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "pc/machine.h"
#include "pc/midi.h"
#include "pc/mpu401.h"
#include "player/player.h"
#include "song/pattern_codec.h"
#include "song/soundtrack.h"

namespace cli::testing {

TestSong::TestSong() {
  pc::Machine machine;
  song::Soundtrack fresh;
  song::NewSong(fresh, machine.dos, {});
  header = fresh.header;
  // Replaces whatever date NewSong left, so that songs built alike have the same date bytes.
  header.setYear(1994);
  header.month() = 3;
  header.day() = 7;
}

// `count` is the total wanted, not the number to add: AddPatterns(2) after AddPatterns(1) appends
// one. New patterns are all zero bytes, and a smaller count removes nothing.
void TestSong::AddPatterns(int count) {
  while (int(patterns.size()) < count) patterns.push_back(PatternBytes{});
  header.patternCount() = uint8_t(patterns.size());
}

void TestSong::Note(int pattern, int track, int row, uint8_t note) {
  // The cell holds the MIDI key plus one: 61 plays key 60 when nothing transposes it. The pattern
  // must have been added before, as the index is not checked.
  patterns[pattern][song::pattern::CellOffset(track, song::pattern::Plane::Note, row)] = note;
}

void TestSong::Effect(int pattern, int track, int row, uint8_t effect, uint8_t parameter) {
  using song::pattern::CellOffset;
  using song::pattern::Plane;
  patterns[pattern][CellOffset(track, Plane::Effect, row)] = effect;
  // Written even when the caller leaves the parameter out, so an earlier parameter in this cell
  // becomes 0.
  patterns[pattern][CellOffset(track, Plane::Parameter, row)] = parameter;
}

void TestSong::Order(std::initializer_list<uint8_t> entries) {
  int i = 0;
  // Entries past the list keep what they held. A Go-to's target is not set here: it goes into the
  // same entry's orderTranspose.
  for (uint8_t entry : entries) header.orderEntry(i++) = entry;
}

std::vector<uint8_t> TestSong::Bytes() const {
  std::vector<uint8_t> file(header.bytes.begin(), header.bytes.end());
  std::array<uint8_t, song::kMaxPatternCodeBytes> code;
  for (const PatternBytes& pattern : patterns) {
    // `code` is reused for each pattern, so only its first `length` bytes belong to this one.
    size_t length = song::CompressPattern(pattern, code);
    file.insert(file.end(), code.begin(), code.begin() + long(length));
  }
  return file;
}

std::string Describe(const std::vector<TimedBytes>& messages) {
  std::string out;
  for (const TimedBytes& m : messages) {
    out += std::to_string(m.tick) + ":";
    for (uint8_t b : m.bytes) {
      // Room for a space, two digits and the terminating zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", b);
      out += hex;
    }
    out += "\n";
  }
  return out;
}

namespace {

// Cuts the bytes at each status byte, as a MIDI receiver does (the player never uses running
// status, so each message begins with one).
class Splitter : public pc::MidiByteSink {
 public:
  void Byte(uint8_t value) override {
    // Within a system exclusive even a status byte continues the message, which is how F7 joins
    // it: F0 41 F7 90 3C 40 gives F0 41 F7 and 90 3C 40. The flag must therefore be cleared only
    // after F7 has been appended.
    bool continues = !messages.empty() && (inSysEx || value < 0x80);
    if (!continues) messages.push_back(TimedBytes{tick, {}});
    messages.back().bytes.push_back(value);
    if (value == 0xF0) inSysEx = true;
    if (value == 0xF7) inSysEx = false;
  }
  uint64_t tick = 0;
  bool inSysEx = false;
  std::vector<TimedBytes> messages;
};

}  // namespace

std::vector<TimedBytes> ReferenceRun(const TestSong& song, uint16_t start, uint16_t gmMode,
                                     int maxTicks) {
  pc::Machine machine;
  Splitter splitter;
  pc::Mpu401::Behaviour uart;
  uart.startsInUart = true;
  pc::Mpu401 mpu(0x330, splitter, uart);
  machine.ports.Map(0x330, 2, mpu);
  player::Player player(machine.ports);
  // The player gets pointers into `song`, not copies, so its header and patterns must stay in
  // place until the run is over.
  player.song = &song.header;
  for (size_t p = 0; p < song.patterns.size(); ++p)
    player.patternBlocks[p] = song.patterns[p].data();
  player.Start({.startPosition = start, .follow = 1, .portAddress = 0x330, .gmMode = gmMode});
  // Counts from 1 because tick 0 belongs to what Start sends. A run cut off by maxTicks gets no
  // Stop, hence no closing messages.
  for (int tick = 1; tick <= maxTicks && player.Playing(); ++tick) {
    splitter.tick = uint64_t(tick);
    // Stopping within the same tick gives the closing messages the tick of the illegal jump.
    if (player.Tick() == player::TickResult::IllegalJump) player.Stop();
  }
  return splitter.messages;
}

namespace {

// Reading past the end yields 0 and sets `failed`, which stays set, so the parser can test it once
// after several reads.
struct Reader {
  const std::vector<uint8_t>& data;
  size_t at = 0;
  bool failed = false;
  uint8_t Byte() {
    if (at >= data.size()) {
      failed = true;
      return 0;
    }
    return data[at++];
  }
  uint32_t Big(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | Byte();
    return value;
  }
  // Seven bits a byte, highest first, the top bit meaning that more follow: 81 48 is 1 * 128 + 72
  // = 200. A tenth byte that still asks for more counts as a failure.
  uint64_t VarLength() {
    uint64_t value = 0;
    for (int i = 0; i < 10; ++i) {
      uint8_t b = Byte();
      value = (value << 7) | (b & 0x7F);
      if (!(b & 0x80)) return value;
    }
    failed = true;
    return value;
  }
};

// The data bytes of the channel messages the player sends: note-off and note-on (key,
// velocity), controller (number, value), program change (program), pitch bend (low, high).
// -1 for any other status: the player sends no pressure messages and no system common ones.
int DataBytesOf(uint8_t status) {
  switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xB0:
    case 0xE0:
      return 2;
    case 0xC0:
      return 1;
    default:
      return -1;
  }
}

}  // namespace

// Stricter than the format: one track must fill the rest of the file, and running status is
// refused. `ok` is set only at the very end; an earlier return leaves the reason in `problem` and
// the fields read so far.
MidiFileContents ReadMidiFile(const std::vector<uint8_t>& file) {
  MidiFileContents out;
  Reader r{file};
  if (r.Big(4) != 0x4D546864 || r.Big(4) != 6) {
    out.problem = "no MThd header";
    return out;
  }
  out.format = int(r.Big(2));
  out.tracks = int(r.Big(2));
  out.division = int(r.Big(2));
  if (r.Big(4) != 0x4D54726B) {
    out.problem = "no MTrk chunk";
    return out;
  }
  const size_t length = r.Big(4);
  const size_t end = r.at + length;
  if (end != file.size()) {
    out.problem = "track length does not reach the end of the file";
    return out;
  }
  uint64_t tick = 0;
  bool ended = false;
  while (r.at < end && !r.failed && !ended) {
    tick += r.VarLength();
    uint8_t status = r.Byte();
    if (status == 0xFF) {
      uint8_t type = r.Byte();
      uint64_t length = r.VarLength();
      std::vector<uint8_t> data;
      for (uint64_t i = 0; i < length; ++i) data.push_back(r.Byte());
      if (type == 0x51 && length == 3) {
        // Microseconds per quarter note in three bytes: 07 A1 20 is 500000.
        uint32_t tempo = (data[0] << 16) | (data[1] << 8) | data[2];
        if (out.tempoMap.empty()) out.tempo = tempo;
        out.tempoMap.emplace_back(tick, tempo);
      }
      // The denominator is stored as a power of two, so 4 and 2 mean 4/4.
      if (type == 0x58 && length == 4 && data[0] == 4 && data[1] == 2) out.timeSignature44 = true;
      if (type == 0x2F) {
        ended = true;
        out.endTick = tick;
      }
    } else if (status == 0xF0) {
      // The file stores a length after F0 that counts the bytes up to and including F7. Dropping
      // the length gives the message the same form as Splitter's.
      TimedBytes m{tick, {0xF0}};
      uint64_t length = r.VarLength();
      for (uint64_t i = 0; i < length; ++i) m.bytes.push_back(r.Byte());
      out.messages.push_back(m);
    } else if (status >= 0x80) {
      const int dataBytes = DataBytesOf(status);
      if (dataBytes < 0) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", status);
        out.problem = std::string("status byte ") + hex + " of a message the player never sends";
        return out;
      }
      TimedBytes m{tick, {status}};
      for (int i = 0; i < dataBytes; ++i) m.bytes.push_back(r.Byte());
      out.messages.push_back(m);
    } else {
      out.runningStatus = true;
      out.problem = "running status";
      return out;
    }
  }
  // Catches a read past the end, a missing end-of-track event, and bytes left over after that
  // event.
  if (r.failed || !ended || r.at != end) {
    out.problem = "track ends early or runs on after its end";
    return out;
  }
  out.ok = true;
  return out;
}

// Adds up the stretches between tempo changes, so the map must be in tick order. With division
// 480, tempo 500000 at tick 0 and 250000 at tick 480, tick 960 lies at 0.5 + 0.25 = 0.75 s.
double SecondsAt(const MidiFileContents& file, uint64_t tick) {
  double seconds = 0;
  uint64_t from = 0;
  uint32_t tempo = 500000;  // the Standard MIDI File's default until a tempo event
  for (const auto& [at, next] : file.tempoMap) {
    if (at >= tick) break;
    seconds += double(at - from) * tempo / 1e6 / file.division;
    from = at;
    tempo = next;
  }
  return seconds + double(tick - from) * tempo / 1e6 / file.division;
}

ScratchDir::ScratchDir() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() /
          ("notewright_cli_" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // The overload with an error code does not throw on a failed removal; an exception leaving a
  // destructor would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // reopens them: a'b becomes 'a'\''b'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

ToolRun RunNotewright(const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory,
                      const std::vector<std::string>& environment) {
  ScratchDir capture;
  std::string command = "cd " + Quoted(directory.string()) + " && env";
  for (const std::string& word : environment) command += " " + Quoted(word);
  command += " " + Quoted(NOTEWRIGHT_BINARY);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  // The redirections belong to env, not to cd: if the directory cannot be entered, the tool does
  // not run and both captured texts are empty.
  command += " > " + Quoted((capture / "out").string()) + " 2> " +
             Quoted((capture / "err").string()) + " < /dev/null";
  int raw = std::system(command.c_str());
  ToolRun run;
  // -1 stands for a shell that could not be started or did not exit normally.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = Slurp(capture / "out");
  run.err = Slurp(capture / "err");
  return run;
}

ToolRun RunNotewrightIntoPipe(const std::vector<std::string>& arguments,
                              const std::filesystem::path& directory) {
  ScratchDir capture;
  std::string command = "cd " + Quoted(directory.string()) + " && " + Quoted(NOTEWRIGHT_BINARY);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  command += " 2> " + Quoted((capture / "err").string()) + " < /dev/null";
  ToolRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[65536];
  // Reads to the end before pclose: closing the pipe earlier would lose output and could end the
  // tool with SIGPIPE.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    run.out.append(buffer, got);
  }
  int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = Slurp(capture / "err");
  return run;
}

TestSong ShortSong() {
  TestSong song;
  song.AddPatterns(1);
  song.Note(0, 0, 0, 61);
  song.Note(0, 1, 8, 65);
  song.Order({0, song::kOrderStop});
  return song;
}

}  // namespace cli::testing
