// `notewright export`: the file holds exactly what the player sends, at the tick of the timer
// interrupt that sent it, readable by other MIDI software.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>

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

TEST_F(ExportTest, FileHoldsThePlayersStreamAtItsInterrupts) {
  ToolRun run = RunNotewright({"export", "rich.trk", "rich.mid"}, dir_.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  MidiFileContents file = ReadMidiFile(ReadFile(dir_ / "rich.mid"));
  ASSERT_TRUE(file.ok) << file.problem;
  EXPECT_EQ(file.format, 0);
  EXPECT_EQ(file.tracks, 1);
  EXPECT_EQ(file.division, 521);
  EXPECT_EQ(file.tempo, 14308067u);
  EXPECT_EQ(Describe(file.messages), Describe(reference_));
}

TEST_F(ExportTest, MidoFindsTheSameMessagesAtTheSameTimes) {
  if (std::system("/usr/bin/python3 -c 'import mido' > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-mido is not installed";
  }
  ASSERT_EQ(RunNotewright({"export", "rich.trk", "rich.mid"}, dir_.Path()).status, 0);
  const std::string script =
      "import mido, sys\n"
      "t = 0.0\n"
      "for m in mido.MidiFile(sys.argv[1]):\n"
      "    t += m.time\n"
      "    if not m.is_meta:\n"
      "        print('%.9f' % t, m.bin().hex())\n";
  WriteFile(dir_ / "read.py", std::vector<uint8_t>(script.begin(), script.end()));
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
    EXPECT_NEAR(seconds, double(reference_[i].tick) * kSecondsPerInterrupt, 1e-6)
        << "message " << i;
    ++i;
  }
  EXPECT_EQ(i, reference_.size());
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

}  // namespace
}  // namespace cli::testing
