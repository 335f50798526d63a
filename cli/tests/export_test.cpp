// `notewright export`: the file holds exactly what the player sends, at the tick of the timer
// interrupt that sent it, readable by other MIDI software.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>

#include "cli/midi_export.h"
#include "cli/offline_run.h"
#include "cli/song_source.h"
#include "song/instrument_tables.h"
#include "test_song.h"

namespace cli::testing {
namespace {

using song::TrackSetting;

constexpr double kSecondsPerInterrupt = 32768.0 / 1193182.0;

// A soundtrack that sends a bit of everything: GS macros, a variation bank, a drum set, a
// transposed entry, a speed change, a bend that moves between rows, a cut.
TestSong RichSong() {
  TestSong song;
  song.AddPatterns(2);
  song.header.reverbType() = 4;
  song.header.chorusType() = 2;
  int variation = 0;
  while (song::kGsInstrumentTable[variation].bank == 0) ++variation;
  song.Setting(TrackSetting::Instrument, 0, 1, uint8_t(variation));
  song.Setting(TrackSetting::Instrument, 0, 2, 0xF0);
  song.Setting(TrackSetting::Pan, 1, 0, 0x20);
  song.Note(0, 0, 0, 61);
  song.Note(0, 1, 0, 65);
  song.Note(0, 2, 4, 37);
  song.Effect(0, 0, 8, 0x36, 0x10);  // speed 3, Bend Up
  song.Note(0, 0, 8, 63);
  song.Note(0, 1, 40, 97);
  song.Note(1, 0, 0, 50);
  song.Note(1, 3, 63, 70);
  song.Order({0, 1, song::kOrderStop});
  song.header.orderTranspose(1) = 0x83;
  return song;
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    song_ = RichSong();
    WriteFile(dir_ / "rich.trk", song_.Bytes());
    reference_ = ReferenceRun(song_);
    ASSERT_GT(reference_.size(), 20u);
  }

  ScratchDir dir_;
  TestSong song_;
  std::vector<TimedBytes> reference_;
};

TEST_F(ExportTest, ExactFileHoldsThePlayersStreamAtItsInterrupts) {
  ToolRun run = RunNotewright({"export", "rich.trk", "rich.mid", "--exact"}, dir_.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  MidiFileContents file = ReadMidiFile(ReadFile(dir_ / "rich.mid"));
  ASSERT_TRUE(file.ok) << file.problem;
  EXPECT_EQ(file.format, 0);
  EXPECT_EQ(file.tracks, 1);
  EXPECT_EQ(file.division, 521);
  EXPECT_EQ(file.tempo, 14308067u);
  EXPECT_EQ(Describe(file.messages), Describe(reference_));
}

// Both timings read by another program: the same messages, at their real times (the musical
// form within its drift bound).
TEST_F(ExportTest, MidoFindsTheSameMessagesAtTheSameTimes) {
  if (std::system("/usr/bin/python3 -c 'import mido' > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-mido is not installed";
  }
  // The exact form keeps interrupt 0 at time 0; the musical one starts at the first row, the
  // player's first interrupt, with the start's own messages at 0.
  struct Form {
    std::vector<std::string> options;
    double toleranceSeconds;
    uint64_t firstInterrupt;
  } forms[] = {{{"--exact"}, 1e-6, 0}, {{}, 2e-3, 1}};
  const std::string script =
      "import mido, sys\n"
      "t = 0.0\n"
      "for m in mido.MidiFile(sys.argv[1]):\n"
      "    t += m.time\n"
      "    if not m.is_meta:\n"
      "        print('%.9f' % t, m.bin().hex())\n";
  WriteFile(dir_ / "read.py", std::vector<uint8_t>(script.begin(), script.end()));
  for (const Form& form : forms) {
    SCOPED_TRACE(form.options.empty() ? "musical" : "exact");
    std::vector<std::string> arguments = {"export", "rich.trk", "rich.mid"};
    arguments.insert(arguments.end(), form.options.begin(), form.options.end());
    ASSERT_EQ(RunNotewright(arguments, dir_.Path()).status, 0);
    std::string command = "/usr/bin/python3 " + (dir_ / "read.py").string() + " " +
                          (dir_ / "rich.mid").string() + " > " + (dir_ / "mido.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> text = ReadFile(dir_ / "mido.txt");
    std::istringstream lines(std::string(text.begin(), text.end()));
    size_t i = 0;
    double seconds = 0;
    std::string hex;
    while (lines >> seconds >> hex) {
      ASSERT_LT(i, reference_.size());
      std::string expected;
      for (uint8_t b : reference_[i].bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        expected += two;
      }
      EXPECT_EQ(hex, expected) << "message " << i;
      const uint64_t since =
          std::max(reference_[i].tick, form.firstInterrupt) - form.firstInterrupt;
      EXPECT_NEAR(seconds, double(since) * kSecondsPerInterrupt, form.toleranceSeconds)
          << "message " << i;
      ++i;
    }
    EXPECT_EQ(i, reference_.size());
  }
}

// By default a beat is four rows at the starting speed: 4 x 6 interrupts a quarter for the
// player's own speed 6, each interrupt 20 ticks, in 4/4, from the first row (the player's first
// interrupt) on.
TEST_F(ExportTest, DefaultFileCountsFourRowsOfTheStartingSpeedABeat) {
  ToolRun run = RunNotewright({"export", "rich.trk", "rich.mid"}, dir_.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  MidiFileContents file = ReadMidiFile(ReadFile(dir_ / "rich.mid"));
  ASSERT_TRUE(file.ok) << file.problem;
  EXPECT_EQ(file.division, 480);
  EXPECT_EQ(file.tempo, uint32_t(std::llround(24 * 32768e6 / 1193182)));
  EXPECT_TRUE(file.timeSignature44);
  std::vector<TimedBytes> scaled = reference_;
  for (TimedBytes& m : scaled) m.tick = (std::max<uint64_t>(m.tick, 1) - 1) * 20;
  EXPECT_EQ(Describe(file.messages), Describe(scaled));
}

// The starting speed is that of the first row played: the player's 6, or a speed digit in that
// row (the highest track's), wherever playback starts.
TEST_F(ExportTest, StartingSpeedIsTheFirstPlayedRowsSpeed) {
  TestSong song;
  song.AddPatterns(2);
  song.Note(0, 0, 0, 61);
  song.Effect(0, 2, 0, 0x20);  // speed 2 ...
  song.Effect(0, 9, 0, 0xC0);  // ... and speed 12 on a higher track, which wins
  song.Effect(0, 0, 1, 0x30);  // a later row's digit does not count
  song.Effect(1, 4, 0, 0x40);
  song.Note(1, 0, 0, 62);
  song.Order({0, 1, song::kOrderStop});
  WriteFile(dir_ / "speeds.trk", song.Bytes());
  TestSong plain;
  plain.AddPatterns(1);
  plain.Effect(0, 0, 1, 0x30);
  plain.Order({0, song::kOrderStop});
  WriteFile(dir_ / "plain.trk", plain.Bytes());
  struct Case {
    std::vector<std::string> arguments;
    int speed;
  } cases[] = {
      {{"speeds.trk"}, 12},
      {{"speeds.trk", "--from", "1"}, 4},
      {{"speeds.trk", "--pattern", "1"}, 4},
      {{"plain.trk"}, 6},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"export"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.insert(arguments.begin() + 2, "out.mid");
    SCOPED_TRACE(arguments[1] + " " + (arguments.size() > 3 ? arguments[3] : ""));
    ToolRun run = RunNotewright(arguments, dir_.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    MidiFileContents file = ReadMidiFile(ReadFile(dir_ / "out.mid"));
    ASSERT_TRUE(file.ok) << file.problem;
    EXPECT_EQ(file.division, 4 * c.speed * 20);
    EXPECT_EQ(file.tempo, uint32_t(std::llround(4 * c.speed * 32768e6 / 1193182)));
  }
}

// Every note-on of the musical file, as mido reads it: its tick and its key.
std::vector<std::pair<uint64_t, int>> MidoNoteOns(const ScratchDir& dir, const std::string& name) {
  const std::string script =
      "import mido, sys\n"
      "t = 0\n"
      "for m in mido.MidiFile(sys.argv[1]).tracks[0]:\n"
      "    t += m.time\n"
      "    if m.type == 'note_on' and m.velocity > 0:\n"
      "        print(t, m.note)\n";
  WriteFile(dir / "notes.py", std::vector<uint8_t>(script.begin(), script.end()));
  const std::string command = "/usr/bin/python3 '" + (dir / "notes.py").string() + "' '" +
                              (dir / name).string() + "' > '" + (dir / "notes.txt").string() + "'";
  std::vector<std::pair<uint64_t, int>> notes;
  if (std::system(command.c_str()) != 0) return notes;
  std::vector<uint8_t> text = ReadFile(dir / "notes.txt");
  std::istringstream lines(std::string(text.begin(), text.end()));
  uint64_t tick = 0;
  int key = 0;
  while (lines >> tick >> key) notes.emplace_back(tick, key);
  return notes;
}

// In the musical file every row falls on the grid: the first row at tick 0, each row after it
// 20 ticks an interrupt of the speed before it later, so that at a steady speed a row is a
// sixteenth. Each played row sounds a key of its own (pattern and row), read back by mido.
TEST(ExportGrid, EveryNoteOnFallsOnItsRowsTick) {
  if (std::system("/usr/bin/python3 -c 'import mido' > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-mido is not installed";
  }
  struct SpeedDigit {
    int pattern, row, speed;
  };
  struct Case {
    const char* name;
    std::vector<SpeedDigit> digits;
    std::vector<std::string> options;
    int firstPattern;  // the pattern the run starts with; the run then plays 0, 1 in turn
    int patterns;      // how many it plays
  } cases[] = {
      {"speed 1", {{0, 0, 1}}, {}, 0, 2},
      {"speed 3", {{0, 0, 3}}, {}, 0, 2},
      {"speed 6", {}, {}, 0, 2},
      {"speed 7", {{0, 0, 7}}, {}, 0, 2},
      {"speed 15", {{0, 0, 15}}, {}, 0, 2},
      {"a change", {{0, 0, 3}, {0, 17, 7}, {1, 5, 2}}, {}, 0, 2},
      {"--from 1", {{1, 0, 5}}, {"--from", "1"}, 1, 1},
      {"--pattern 1", {{1, 3, 9}}, {"--pattern", "1"}, 1, 1},
  };
  constexpr int kEvery = 2;  // a note on every other row
  auto key = [](int pattern, int row) { return 25 + pattern * 32 + row / kEvery; };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSong song;
    song.AddPatterns(2);
    for (int pattern = 0; pattern < 2; ++pattern) {
      for (int row = 0; row < song::kRows; row += kEvery) {
        song.Note(pattern, 0, row, uint8_t(key(pattern, row)));
      }
    }
    for (const SpeedDigit& digit : c.digits) {
      song.Effect(digit.pattern, 1, digit.row, uint8_t(digit.speed << 4));
    }
    song.Order({0, 1, song::kOrderStop});
    WriteFile(dir / "grid.trk", song.Bytes());
    std::vector<std::string> arguments = {"export", "grid.trk", "grid.mid"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ToolRun run = RunNotewright(arguments, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;

    // The rows' ticks, from the speed digits alone: a digit governs its own row on.
    std::vector<std::pair<uint64_t, int>> expected;  // tick, the cell's note
    uint64_t tick = 0;
    int speed = 6;
    for (int pattern = c.firstPattern; pattern < c.firstPattern + c.patterns; ++pattern) {
      for (int row = 0; row < song::kRows; ++row) {
        for (const SpeedDigit& digit : c.digits) {
          if (digit.pattern == pattern && digit.row == row) speed = digit.speed;
        }
        if (row % kEvery == 0) expected.emplace_back(tick, key(pattern, row));
        tick += 20 * uint64_t(speed);
      }
    }
    const std::vector<std::pair<uint64_t, int>> notes = MidoNoteOns(dir, "grid.mid");
    // The played rows in order, each known by its key: the cell's note, the same distance away
    // for all (the player's own note numbering).
    ASSERT_EQ(notes.size(), expected.size());
    for (size_t i = 0; i < notes.size(); ++i) {
      EXPECT_EQ(notes[i].second - expected[i].second, notes[0].second - expected[0].second);
      EXPECT_EQ(notes[i].first, expected[i].first) << "note " << expected[i].second;
    }
    // A steady speed from the first row: every row a sixteenth of the file's own beat.
    if (c.digits.size() <= 1 && (c.digits.empty() || c.digits[0].row == 0)) {
      const MidiFileContents file = ReadMidiFile(ReadFile(dir / "grid.mid"));
      ASSERT_TRUE(file.ok) << file.problem;
      for (const auto& [at, played] : notes) EXPECT_EQ(at % (file.division / 4), 0u) << played;
    }
  }
}

TEST_F(ExportTest, RawLogHasOneLinePerInterruptThatSentBytes) {
  ToolRun run = RunNotewright({"export", "rich.trk", "rich.txt", "--raw"}, dir_.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<uint64_t, std::string> expected;
  for (const TimedBytes& m : reference_) {
    for (uint8_t b : m.bytes) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", b);
      expected[m.tick] += hex;
    }
  }
  std::vector<uint8_t> raw = ReadFile(dir_ / "rich.txt");
  std::istringstream lines(std::string(raw.begin(), raw.end()));
  const std::regex format("([0-9]+):(( [0-9A-F]{2})+)");
  std::string line;
  auto next = expected.begin();
  while (std::getline(lines, line)) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, format)) << line;
    ASSERT_NE(next, expected.end()) << "extra line " << line;
    EXPECT_EQ(std::stoull(match[1]), next->first);
    EXPECT_EQ(match[2].str(), next->second);
    ++next;
  }
  EXPECT_EQ(next, expected.end());
  // The start's own bytes, the two GS macro messages, come first and are interrupt 0.
  EXPECT_EQ(expected.begin()->first, 0u);
}

// A looping song played long enough to take many slices of the run: what the export writes as
// the song plays, into a file or into a pipe, is what the whole-log functions make of the run
// kept whole, in every form.
TEST(ExportStream, LongRunWritesTheWholeRunsFileIntoAFileAndIntoAPipe) {
  TestSong song;
  song.AddPatterns(2);
  song.header.reverbType() = 4;  // GS macros: system exclusive messages at the start
  std::fill_n(song.header.title(), song::header::kTitleSize, uint8_t(' '));
  std::copy_n("Loops", 5, song.header.title());
  for (int track = 0; track < 6; ++track) {
    for (int row = track % 3; row < song::kRows; row += 3) {
      song.Note(row % 2, track, row, uint8_t(40 + 5 * track + row % 12));
    }
  }
  song.Effect(0, 0, 0, 0x40);        // the start speed: 4
  song.Effect(0, 1, 9, 0x02, 0x30);  // a bend that moves between rows
  song.Effect(1, 2, 20, 0x80);       // a later speed change
  song.Order({0, 1, song::kOrderGoTo});
  ScratchDir dir;
  WriteFile(dir / "loop.trk", song.Bytes());

  RunRequest request;
  request.limits.loops = 6;
  RunRecord record;
  std::string error;
  ASSERT_EQ(RunOffline(song.Bytes(), request, record, error), kExitOk) << error;
  ASSERT_EQ(record.end, RunEnd::Loops);
  ASSERT_GT(record.endInterrupt, 10 * OfflineRun::kSliceInterrupts);
  const std::string name = Trimmed(std::string_view(
      reinterpret_cast<const char*>(record.header.title()), song::header::kTitleSize));
  ASSERT_EQ(name, "Loops");
  const std::vector<LoggedMessage> messages = SplitMessages(record.bytes);
  const std::string raw = RawLog(record.bytes);
  struct Form {
    const char* option;
    std::vector<uint8_t> expected;
  } forms[] = {
      {nullptr, StandardMidiFile(messages, record.endInterrupt, name,
                                 MusicalTiming(record.startSpeed, record.firstRowInterrupt,
                                               record.endInterrupt))},
      {"--exact", StandardMidiFile(messages, record.endInterrupt, name, ExactTiming())},
      {"--raw", std::vector<uint8_t>(raw.begin(), raw.end())},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.option ? form.option : "musical");
    std::vector<std::string> arguments = {"export", "loop.trk", "out", "--loops", "6"};
    if (form.option) arguments.push_back(form.option);
    ToolRun run = RunNotewright(arguments, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadFile(dir / "out") == form.expected);
    arguments[2] = "/dev/stdout";
    ToolRun piped = RunNotewrightIntoPipe(arguments, dir.Path());
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(std::vector<uint8_t>(piped.out.begin(), piped.out.end()) == form.expected);
  }
}

// A run that fails leaves nothing in a pipe either: the failure is found before a byte is
// written.
TEST(ExportStream, IllegalJumpWritesNothingIntoAPipe) {
  TestSong song;
  song.AddPatterns(1);
  song.Note(0, 0, 0, 61);
  song.Order({0, song::kOrderGoTo, 1, song::kOrderStop});
  song.header.orderTranspose(1) = 3;  // a Go-to forward
  ScratchDir dir;
  WriteFile(dir / "jump.trk", song.Bytes());
  for (const char* form : {"--exact", "--raw"}) {
    ToolRun run = RunNotewrightIntoPipe({"export", "jump.trk", "/dev/stdout", form}, dir.Path());
    EXPECT_EQ(run.status, 1) << form;
    EXPECT_NE(run.err.find("illegal"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.size(), 0u) << form;
  }
}

}  // namespace
}  // namespace cli::testing
