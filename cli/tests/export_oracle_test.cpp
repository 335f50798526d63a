// The export of a long song, written as the song plays into a file and into a pipe, judged
// without the product's own writer: read back by the tests' MIDI reader, its messages against
// the player run directly, its tempo map against the tempo rule as the README gives it, and
// every message's time, read through that map, against the timer's arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "cli/offline_run.h"
#include "test_song.h"

namespace cli::testing {
namespace {

constexpr int kSpeed = 4;
constexpr long double kInterruptUs = 32768e6L / 1193182;

// Two patterns alternating over 126 entries, from speed 4, with a speed change inside the
// second pattern: about 2000 beats, long enough for the tempo map to correct its drift.
TestSong LongSong() {
  TestSong song;
  song.AddPatterns(2);
  song.header.reverbType() = 3;  // the start sends its GS macros at interrupt 0
  for (int track = 0; track < 4; ++track) {
    for (int row = track; row < song::kRows; row += 4) {
      song.Note(track % 2, track, row, uint8_t(40 + 7 * track + row % 12));
    }
  }
  song.Effect(0, 5, 0, kSpeed << 4);
  song.Effect(1, 5, 32, 5 << 4);
  for (int entry = 0; entry < 126; ++entry) song.header.orderEntry(entry) = uint8_t(entry % 2);
  song.header.orderEntry(126) = song::kOrderStop;
  return song;
}

// Interrupts from the first row to the end: each row lasts its speed.
uint64_t MusicInterrupts() {
  uint64_t interrupts = 0;
  for (int entry = 0; entry < 126; ++entry) {
    for (int row = 0; row < song::kRows; ++row) {
      interrupts += entry % 2 == 1 && row >= 32 ? 5 : kSpeed;
    }
  }
  return interrupts;
}

// The tempo rule, one beat of four rows at the starting speed after another: a beat takes its
// real length rounded to the microsecond, unless the file would then end it 0.25 ms or more
// from the music (rounded to the microsecond too); that beat then takes the length that ends
// it where the music is. A change
// is written where the tempo differs from the one before.
std::vector<std::pair<uint64_t, uint32_t>> TempoRule(uint64_t interrupts, int division) {
  const long double beatUs = 4 * kSpeed * kInterruptUs;
  const int64_t nominal = std::llround(beatUs);
  std::vector<std::pair<uint64_t, uint32_t>> map;
  int64_t fileUs = 0;
  for (uint64_t beat = 0; beat * 4 * kSpeed <= interrupts; ++beat) {
    const int64_t musicUs = std::llround((beat + 1) * beatUs);
    const int64_t tempo =
        std::llabs(fileUs + nominal - musicUs) >= 250 ? musicUs - fileUs : nominal;
    if (map.empty() || map.back().second != uint32_t(tempo)) {
      map.emplace_back(beat * uint64_t(division), uint32_t(tempo));
    }
    fileUs += tempo;
  }
  return map;
}

TEST(ExportOracle, LongSongAgainstThePlayerAndTheTempoRule) {
  const TestSong song = LongSong();
  ScratchDir dir;
  WriteFile(dir / "long.trk", song.Bytes());
  // The player's messages at the interrupts that sent them: the start's at 0, the first row's
  // at 1.
  const std::vector<TimedBytes> reference = ReferenceRun(song);
  ASSERT_GT(reference.size(), 1000u);
  const uint64_t interrupts = MusicInterrupts();
  ASSERT_GT(interrupts, 100 * OfflineRun::kSliceInterrupts);

  struct Form {
    const char* name;
    std::vector<std::string> options;
    uint64_t firstInterrupt;  // at tick 0
    uint64_t ticksPerInterrupt;
  } forms[] = {{"musical", {}, 1, 20}, {"exact", {"--exact"}, 0, 1}};
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    std::vector<std::string> arguments = {"export", "long.trk", "long.mid"};
    arguments.insert(arguments.end(), form.options.begin(), form.options.end());
    ToolRun run = RunNotewright(arguments, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> written = ReadFile(dir / "long.mid");
    arguments[2] = "/dev/stdout";
    ToolRun piped = RunNotewrightIntoPipe(arguments, dir.Path());
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(std::vector<uint8_t>(piped.out.begin(), piped.out.end()) == written);

    const MidiFileContents file = ReadMidiFile(written);
    ASSERT_TRUE(file.ok) << file.problem;
    EXPECT_FALSE(file.runningStatus);
    auto tickOf = [&](uint64_t interrupt) {
      return (std::max(interrupt, form.firstInterrupt) - form.firstInterrupt) *
             form.ticksPerInterrupt;
    };
    std::vector<TimedBytes> expected = reference;
    for (TimedBytes& message : expected) message.tick = tickOf(message.tick);
    EXPECT_EQ(Describe(file.messages), Describe(expected));
    // The track ends where the music does: the interrupt after the last row's.
    EXPECT_EQ(file.endTick, tickOf(1 + interrupts));

    std::vector<std::pair<uint64_t, uint32_t>> tempoMap;
    if (form.ticksPerInterrupt == 1) {
      EXPECT_EQ(file.division, 521);
      tempoMap = {{0, 14308067}};
    } else {
      EXPECT_EQ(file.division, 4 * kSpeed * 20);
      tempoMap = TempoRule(interrupts, file.division);
      EXPECT_GE(tempoMap.size(), 2u) << "the song is too short for a correction";
    }
    EXPECT_EQ(file.tempoMap, tempoMap);
    // Read through the map, every message is within 0.25 ms of its interrupt's time.
    double worst = 0;
    for (size_t i = 0; i < file.messages.size(); ++i) {
      const uint64_t interrupt = std::max(reference[i].tick, form.firstInterrupt);
      const double real = double((interrupt - form.firstInterrupt) * kInterruptUs) / 1e6;
      worst = std::max(worst, std::fabs(SecondsAt(file, file.messages[i].tick) - real));
    }
    EXPECT_LT(worst, 0.25e-3);
  }
}

}  // namespace
}  // namespace cli::testing
