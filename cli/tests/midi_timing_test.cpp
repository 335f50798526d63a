// The musical timing of the exported file: bars and beats on the rows, and real time kept over
// an hour of music by the tempo map; and the demonstration song as another program reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <random>
#include <sstream>

#include "cli/midi_export.h"
#include "test_song.h"

namespace cli::testing {
namespace {

constexpr double kSecondsPerInterrupt = 32768.0 / 1193182.0;

// The time of `tick` read from the map alone, as a sequencer reads it.
double SecondsAt(const MidiTiming& timing, uint64_t tick) {
  double seconds = 0;
  uint64_t from = 0;
  uint32_t tempo = 500000;
  for (const TempoChange& change : timing.tempo) {
    if (change.tick >= tick) break;
    seconds += double(change.tick - from) * tempo / 1e6 / timing.division;
    from = change.tick;
    tempo = change.microsecondsPerQuarter;
  }
  return seconds + double(tick - from) * tempo / 1e6 / timing.division;
}

TEST(MusicalTiming, EveryInterruptOfAnHourStaysWithinAQuarterMillisecond) {
  const uint64_t hour = uint64_t(3600 / kSecondsPerInterrupt) + 1;
  for (int speed = 1; speed <= 15; ++speed) {
    SCOPED_TRACE("speed " + std::to_string(speed));
    MidiTiming timing = MusicalTiming(speed, 0, hour);
    ASSERT_EQ(timing.division, 4 * speed * 20);
    ASSERT_EQ(timing.ticksPerInterrupt, 20u);
    ASSERT_FALSE(timing.tempo.empty());
    EXPECT_EQ(timing.tempo[0].tick, 0u);
    EXPECT_NEAR(timing.tempo[0].microsecondsPerQuarter, 4 * speed * kSecondsPerInterrupt * 1e6,
                0.5);
    double worst = 0;
    for (uint64_t n = 0; n <= hour; ++n) {
      worst = std::max(worst, std::fabs(SecondsAt(timing, n * 20) - n * kSecondsPerInterrupt));
    }
    EXPECT_LT(worst, 0.25e-3);
    // The map stays a tempo a sequencer shows, not a change at every beat.
    const uint64_t beats = hour / (4 * speed);
    EXPECT_LT(timing.tempo.size(), beats / 100 + 2);
  }
}

// The map made beat by beat as the track goes writes the same file, change for change, as the
// map made for the whole song beforehand: wherever the messages and the end fall against the
// beats (on a beat, just after one, long after the last message).
TEST(MusicalTiming, MapMadeAsTheTrackGoesWritesTheSameFile) {
  struct Case {
    int speed;
    std::vector<uint64_t> interrupts;  // of the messages
    uint64_t end;
  } cases[] = {
      {6, {}, 0},
      {6, {0, 0, 1}, 1},
      {1, {0, 3, 4, 5}, 8},                    // the end on a beat
      {3, {0, 11, 12, 13, 40}, 41},            // messages on and beside beats
      {15, {0, 59, 60, 61, 119, 120}, 20000},  // a long silence to the end
      {7, {0, 100, 5000, 90000}, 90000},       // far enough for the drift to be corrected
      {2, {0, 8, 16, 400000}, 400001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + " end " + std::to_string(c.end));
    std::vector<LoggedMessage> messages;
    for (uint64_t interrupt : c.interrupts) {
      messages.push_back({interrupt, {0x90, uint8_t(interrupt & 0x7F), 0x40}});
    }
    // With tick 0 at interrupt 0, and at the first row's interrupt as the export has it.
    for (uint64_t first : {0, 1}) {
      MidiTiming list = MusicalTiming(c.speed, first, c.end);
      MidiTiming made = MusicalTiming(c.speed, first);
      ASSERT_TRUE(made.tempo.empty());
      EXPECT_EQ(StandardMidiFile(messages, c.end, "t", made),
                StandardMidiFile(messages, c.end, "t", list))
          << "first " << first;
    }
  }
}

// The track made byte by byte, as the export makes it, is the file made from the whole
// messages, whatever the log holds (system exclusives with and without their end, status bytes
// inside them, real-time bytes, data before any status) and wherever the track is taken.
TEST(MidiFileWriter, ByteByByteMakesTheFileOfTheWholeMessages) {
  const uint8_t statuses[] = {0x90, 0x80, 0xB0, 0xC0, 0xE0, 0xF0, 0xF7, 0xF8};
  const uint64_t steps[] = {0, 0, 0, 0, 1, 2, 7, 200, 9000};
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<pc::MidiLogEntry> log;
    uint64_t interrupt = 0;
    const int length = int(rng() % 400);
    for (int i = 0; i < length; ++i) {
      interrupt += steps[rng() % std::size(steps)];
      const uint8_t value =
          rng() % 3 == 0 ? statuses[rng() % std::size(statuses)] : uint8_t(rng() % 0x80);
      log.push_back({interrupt, value});
    }
    const uint64_t end = interrupt + rng() % 50;
    MidiTiming timing = ExactTiming();
    if (round % 3 == 1) timing = MusicalTiming(int(1 + rng() % 15), rng() % 3);
    if (round % 3 == 2) {
      // Tempo changes on the ticks of messages, and between them.
      for (const pc::MidiLogEntry& entry : log) {
        const uint64_t tick = entry.interrupt + (rng() % 2 ? 0 : 1);
        if (rng() % 8 == 0 && tick > timing.tempo.back().tick) {
          timing.tempo.push_back({tick, uint32_t(400000 + rng() % 200000)});
        }
      }
    }
    const std::vector<uint8_t> whole = StandardMidiFile(SplitMessages(log), end, "t", timing);

    MidiFileWriter writer("t", timing);
    std::vector<uint8_t> track;
    auto take = [&] {
      track.insert(track.end(), writer.Pending().begin(), writer.Pending().end());
      writer.Clear();
    };
    for (const pc::MidiLogEntry& entry : log) {
      writer.Byte(entry.interrupt, entry.value);
      if (rng() % 16 == 0) take();
    }
    writer.Finish(end);
    take();
    std::vector<uint8_t> file = writer.Header(writer.TrackBytes());
    file.insert(file.end(), track.begin(), track.end());
    ASSERT_EQ(file, whole);
  }
}

// A tempo change comes before the messages of its tick, and a delta of 128 ticks or more takes
// more than one byte; both ways of making the track.
TEST(MidiFileWriter, ATempoChangeComesBeforeTheMessagesOfItsTick) {
  MidiTiming timing = ExactTiming();
  timing.tempo = {{0, 0x07A120}, {5, 0x0F4240}};
  const std::vector<LoggedMessage> messages = {
      {0, {0x90, 0x3C, 0x40}}, {5, {0x90, 0x3D, 0x40}}, {300, {0xF0, 0x41, 0xF7}}};
  const std::vector<uint8_t> track = {
      0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // the first tempo
      0x00, 0x90, 0x3C, 0x40,                    //
      0x05, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // the second, before the note of its tick
      0x00, 0x90, 0x3D, 0x40,                    //
      0x82, 0x27, 0xF0, 0x02, 0x41, 0xF7,        // 295 ticks later, the system exclusive
      0x00, 0xFF, 0x2F, 0x00};
  MidiFileWriter whole("", timing), bytes("", timing);
  for (const LoggedMessage& message : messages) {
    whole.Message(message);
    for (uint8_t value : message.bytes) bytes.Byte(message.interrupt, value);
  }
  whole.Finish(300);
  bytes.Finish(300);
  for (const MidiFileWriter* writer : {&whole, &bytes}) {
    EXPECT_EQ(std::vector<uint8_t>(writer->Pending().begin(), writer->Pending().end()), track);
  }
}

// The log cut into messages part by part, at any point, gives the messages of the whole log;
// the raw log likewise gives the same lines.
TEST(MessageSplitter, AnyCutOfTheLogGivesTheSameMessages) {
  const uint8_t bytes[] = {0x12, 0x34, 0x90, 0x3C, 0x68, 0xF0, 0x41, 0x10, 0x90, 0xF7,
                           0x05, 0xB0, 0x07, 0x64, 0xF8, 0x80, 0x3C, 0x7F, 0xF0, 0xF7};
  std::vector<pc::MidiLogEntry> log;
  for (size_t i = 0; i < sizeof bytes; ++i) log.push_back({i / 3, bytes[i]});
  const std::vector<LoggedMessage> whole = SplitMessages(log);
  const std::string raw = RawLog(log);
  auto same = [](const std::vector<LoggedMessage>& a, const std::vector<LoggedMessage>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].interrupt != b[i].interrupt || a[i].bytes != b[i].bytes) return false;
    }
    return true;
  };
  for (size_t first = 0; first <= log.size(); ++first) {
    for (size_t second = first; second <= log.size(); ++second) {
      SCOPED_TRACE("cut at " + std::to_string(first) + " and " + std::to_string(second));
      const std::vector<pc::MidiLogEntry> parts[] = {
          {log.begin(), log.begin() + long(first)},
          {log.begin() + long(first), log.begin() + long(second)},
          {log.begin() + long(second), log.end()}};
      MessageSplitter splitter;
      RawLogWriter text;
      std::string lines;
      std::vector<LoggedMessage> cut;
      auto keep = [&](const LoggedMessage& message) { cut.push_back(message); };
      for (const std::vector<pc::MidiLogEntry>& part : parts) {
        splitter.Feed(part, keep);
        text.Feed(part);
        lines += text.Pending();
        text.Clear();
      }
      splitter.Finish(keep);
      text.Finish();
      lines += text.Pending();
      EXPECT_TRUE(same(cut, whole));
      EXPECT_EQ(lines, raw);
    }
  }
}

// The demonstration soundtrack, exported both ways and read by mido: a tempo a musician plays
// at, and every message where the exact file has it, within 2 ms over the whole song, but one
// interrupt sooner: the musical file starts at the first row, which the player plays at its
// first interrupt (the start's own messages, at interrupt 0, are at 0).
TEST(MusicalTiming, DemoSongReadByMidoKeepsTheExactTimes) {
  if (std::system("/usr/bin/python3 -c 'import mido' > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-mido is not installed";
  }
  ScratchDir dir;
  for (const char* form : {"musical", "exact"}) {
    std::vector<std::string> arguments = {"export", NOTEWRIGHT_DEMO_SONG,
                                          std::string(form) + ".mid"};
    if (std::string(form) == "exact") arguments.push_back("--exact");
    ToolRun run = RunNotewright(arguments, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const std::string script =
      "import mido, sys\n"
      "for name in sys.argv[1:]:\n"
      "    f = mido.MidiFile(name)\n"
      "    t = 0.0\n"
      "    for m in f:\n"
      "        t += m.time\n"
      "        if m.type == 'set_tempo':\n"
      "            print(name, 'bpm', '%.6f' % mido.tempo2bpm(m.tempo))\n"
      "        elif not m.is_meta:\n"
      "            print(name, m.bin().hex(), '%.9f' % t)\n";
  WriteFile(dir / "read.py", std::vector<uint8_t>(script.begin(), script.end()));
  std::string command = "cd '" + dir.Path().string() +
                        "' && /usr/bin/python3 read.py musical.mid exact.mid > read.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<uint8_t> text = ReadFile(dir / "read.txt");
  std::istringstream lines(std::string(text.begin(), text.end()));
  std::vector<std::pair<std::string, double>> musical, exact;
  int tempos = 0;
  for (std::string name, what, value; lines >> name >> what >> value;) {
    if (what == "bpm") {
      if (name == "musical.mid") {
        ++tempos;
        EXPECT_GE(std::stod(value), 40.0);
        EXPECT_LE(std::stod(value), 240.0);
      }
      continue;
    }
    (name == "musical.mid" ? musical : exact).emplace_back(what, std::stod(value));
  }
  EXPECT_GE(tempos, 1);
  ASSERT_EQ(musical.size(), exact.size());
  ASSERT_GT(musical.size(), 100u);
  for (size_t i = 0; i < musical.size(); ++i) {
    EXPECT_EQ(musical[i].first, exact[i].first) << "message " << i;
    EXPECT_NEAR(musical[i].second, std::max(0.0, exact[i].second - kSecondsPerInterrupt), 2e-3)
        << "message " << i;
  }
}

}  // namespace
}  // namespace cli::testing

namespace cli::testing {
namespace {

// The export cuts the log where the router's assembler starts a message: every message the
// assembler makes whole is one of the export's, in the same order, whatever the stream holds
// (system exclusives with and without their end, status bytes inside them, messages cut short).
// Running status and real-time bytes, which the player never sends, are left out: the export
// keeps every byte in one message and cannot take a message apart around them.
TEST(MessageCuts, TheExportCutsWhereTheRouterStartsAMessage) {
  const uint8_t statuses[] = {0x90, 0x80, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0xF7, 0xF2, 0xF6};
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<pc::MidiLogEntry> log;
    // Each message starts with its status byte and is cut short now and then.
    for (int m = 0; m < 40; ++m) {
      const uint8_t status = statuses[rng() % std::size(statuses)];
      log.push_back({uint64_t(m), status});
      int data = status == 0xF0 ? int(rng() % 6) : pc::MidiDataBytes(status);
      if (rng() % 4 == 0) data = int(rng() % (data + 1));
      for (int d = 0; d < data; ++d) log.push_back({uint64_t(m), uint8_t(rng() % 0x80)});
    }
    std::vector<std::vector<uint8_t>> assembled;
    pc::MidiAssembler assembler;
    pc::MidiMessage message;
    for (const pc::MidiLogEntry& entry : log) {
      if (assembler.Feed(entry.value, message))
        assembled.emplace_back(message.bytes.begin(), message.bytes.begin() + message.length);
    }
    std::vector<LoggedMessage> cut = SplitMessages(log);
    size_t next = 0;
    for (const std::vector<uint8_t>& whole : assembled) {
      while (next < cut.size() && cut[next].bytes != whole) ++next;
      ASSERT_LT(next, cut.size()) << "a message the router makes is not one the export cuts";
      ++next;
    }
  }
}

}  // namespace
}  // namespace cli::testing
