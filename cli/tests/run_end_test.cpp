// Where a command-line run ends: the Stop entry, the requested loops, the time limit, an
// illegal jump; where it starts (--from, --pattern); how programs are selected (--gm, --gs).
#include <gtest/gtest.h>

#include "cli/midi_export.h"
#include "cli/offline_run.h"
#include "song/instrument_tables.h"
#include "test_song.h"

namespace cli::testing {
namespace {

constexpr uint8_t kIntroKey = 60;  // every row of pattern 0 plays this key on track 0
constexpr uint8_t kLoopKey = 62;   // and every row of pattern 1 this one

TestSong EveryRowSong(std::initializer_list<uint8_t> order) {
  TestSong song;
  song.AddPatterns(2);
  for (int row = 0; row < song::kRows; ++row) {
    song.Note(0, 0, row, kIntroKey + 1);
    song.Note(1, 0, row, kLoopKey + 1);
  }
  song.Order(order);
  return song;
}

struct Played {
  int intro = 0, loop = 0;
  uint64_t lastNoteOn = 0;
};
Played CountNoteOns(const RunRecord& record) {
  Played played;
  for (const LoggedMessage& m : SplitMessages(record.bytes)) {
    if ((m.bytes[0] & 0xF0) != 0x90) continue;
    played.intro += m.bytes[1] == kIntroKey;
    played.loop += m.bytes[1] == kLoopKey;
    played.lastNoteOn = m.interrupt;
  }
  return played;
}

uint64_t FirstInterruptAtOrAfter(int64_t ns) {
  uint64_t n = 0;
  while (int64_t((__int128)n * 32768 * 1'000'000'000 / 1193182) < ns) ++n;
  return n;
}

constexpr uint8_t GoTo = song::kOrderGoTo;
constexpr uint8_t Stop = song::kOrderStop;

struct EndCase {
  const char* name;
  std::initializer_list<uint8_t> order;
  uint8_t goToTarget;  // of the structure's Go-to entry, if it has one
  RunRequest request;
  RunEnd end;
  int intro, loop;  // rows played of each pattern
};

RunRequest Loops(int n) {
  RunRequest r;
  r.limits.loops = n;
  return r;
}
RunRequest From(uint16_t entry) {
  RunRequest r;
  r.start.entry = entry;
  return r;
}
RunRequest Alone(int pattern, int loops) {
  RunRequest r = Loops(loops);
  r.start.pattern = pattern;
  return r;
}

TEST(RunEndTest, EndsWhereTheStructureAndTheOptionsSay) {
  const EndCase cases[] = {
      {"stop entry", {0, 1, Stop}, 0, {}, RunEnd::StopEntry, 64, 64},
      {"one pass of a loop", {0, 1, GoTo}, 1, {}, RunEnd::Loops, 64, 64},
      {"three loops", {0, 1, GoTo}, 1, Loops(3), RunEnd::Loops, 64, 192},
      {"loop to the start", {0, 1, GoTo}, 0, Loops(2), RunEnd::Loops, 128, 128},
      {"from the loop", {0, 1, GoTo}, 1, From(1), RunEnd::Loops, 0, 64},
      {"forward go-to", {0, GoTo, 1, Stop}, 3, {}, RunEnd::IllegalJump, 64, 0},
      {"pattern alone twice", {0, Stop}, 0, Alone(1, 2), RunEnd::Loops, 0, 128},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestSong song = EveryRowSong(c.order);
    for (int entry = 0; entry < int(c.order.size()); ++entry)
      if (song.header.orderEntry(entry) == GoTo) song.header.orderTranspose(entry) = c.goToTarget;
    RunRecord record;
    std::string error;
    ASSERT_EQ(RunOffline(song.Bytes(), c.request, record, error), kExitOk) << error;
    EXPECT_EQ(record.end, c.end);
    Played played = CountNoteOns(record);
    EXPECT_EQ(played.intro, c.intro);
    EXPECT_EQ(played.loop, c.loop);
    EXPECT_EQ(record.rows, c.intro + c.loop);
    // At speed 6 the row tick after the last row is the one that stops (or would jump).
    EXPECT_EQ(record.endInterrupt, uint64_t(6 * record.rows + 1));
  }
}

// A loop that ends the run is not taken: the interrupt that would jump sends Player::Stop's
// all-notes-off on every channel and the held note's release, and no note.
TEST(RunEndTest, LastLoopStopsBeforeTheJumpedRowSounds) {
  TestSong song = EveryRowSong({0, 1, GoTo});
  song.header.orderTranspose(2) = 1;
  RunRecord record;
  std::string error;
  ASSERT_EQ(RunOffline(song.Bytes(), Loops(2), record, error), kExitOk) << error;
  std::vector<std::vector<uint8_t>> last;
  for (const LoggedMessage& m : SplitMessages(record.bytes))
    if (m.interrupt == record.endInterrupt) last.push_back(m.bytes);
  ASSERT_EQ(last.size(), 17u);
  for (int channel = 0; channel < 16; ++channel) {
    EXPECT_EQ(last[channel], (std::vector<uint8_t>{uint8_t(0xB0 + channel), 0x7B, 0x7F}));
  }
  EXPECT_EQ(last[16], (std::vector<uint8_t>{0x80, kLoopKey, 0x7F}));
  EXPECT_LT(CountNoteOns(record).lastNoteOn, record.endInterrupt);
}

TEST(RunEndTest, TimeLimitStopsAtTheFirstInterruptPastIt) {
  TestSong song = EveryRowSong({0, 1, Stop});
  for (int64_t limitNs : {int64_t(0), int64_t(1'500'000'000), int64_t(2'000'000'000)}) {
    SCOPED_TRACE(limitNs);
    RunRequest request;
    request.limits.maxNs = limitNs;
    RunRecord record;
    std::string error;
    ASSERT_EQ(RunOffline(song.Bytes(), request, record, error), kExitOk) << error;
    EXPECT_EQ(record.end, RunEnd::TimeLimit);
    uint64_t expected = std::max<uint64_t>(1, FirstInterruptAtOrAfter(limitNs));
    EXPECT_EQ(record.endInterrupt, expected);
    EXPECT_LT(CountNoteOns(record).lastNoteOn, expected);
    EXPECT_EQ(CountNoteOns(record).intro, int(expected - 1 + 5) / 6);
  }
}

// End Pattern restarts a pattern played alone: each restart is one loop.
TEST(RunEndTest, EndPatternRestartsCountAsLoopsOfAPatternAlone) {
  TestSong song = EveryRowSong({0, Stop});
  song.Effect(0, 5, 20, 0x0F);
  RunRecord record;
  std::string error;
  ASSERT_EQ(RunOffline(song.Bytes(), Alone(0, 3), record, error), kExitOk) << error;
  EXPECT_EQ(record.end, RunEnd::Loops);
  EXPECT_EQ(CountNoteOns(record).intro, 3 * 20);
}

// The pattern editor's play: entry 127 with transpose 0, whatever the structure transposes.
TEST(RunEndTest, PatternAloneIsNotTransposed) {
  TestSong song = EveryRowSong({0, Stop});
  song.header.orderTranspose(0) = 0x05;
  RunRecord alone, structure;
  std::string error;
  ASSERT_EQ(RunOffline(song.Bytes(), Alone(0, 1), alone, error), kExitOk);
  ASSERT_EQ(RunOffline(song.Bytes(), {}, structure, error), kExitOk);
  EXPECT_EQ(CountNoteOns(alone).intro, 64);
  EXPECT_EQ(CountNoteOns(structure).intro, 0);  // all five semitones up
}

TEST(RunEndTest, PatternTheSongDoesNotHoldIsAUsageError) {
  TestSong song = EveryRowSong({0, Stop});
  RunRecord record;
  std::string error;
  EXPECT_EQ(RunOffline(song.Bytes(), Alone(2, 1), record, error), kExitUsage);
  EXPECT_NE(error, "");
}

struct ProgramCase {
  uint16_t savedGmMode;
  GmChoice choice;
  bool gm;
};

TEST(RunEndTest, ProgramSelectionFollowsTheFileUnlessTold) {
  int variation = 0;
  while (song::kGsInstrumentTable[variation].bank == 0) ++variation;
  const song::GsInstrument gs = song::kGsInstrumentTable[variation];
  const ProgramCase cases[] = {
      {0, GmChoice::FromFile, false},
      {1, GmChoice::FromFile, true},
      {0, GmChoice::Gm, true},
      {1, GmChoice::Gs, false},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "saved " << c.savedGmMode << " choice " << int(c.choice));
    TestSong song = EveryRowSong({0, Stop});
    song.header.setSavedGmMode(c.savedGmMode);
    // On every track, so that the one instrument group gets channel 0.
    for (int track = 0; track < song::kTracks; ++track)
      song.Setting(song::TrackSetting::Instrument, 0, track, uint8_t(variation));
    RunRequest request;
    request.gm = c.choice;
    RunRecord record;
    std::string error;
    ASSERT_EQ(RunOffline(song.Bytes(), request, record, error), kExitOk);
    std::vector<LoggedMessage> messages = SplitMessages(record.bytes);
    size_t program = 0;
    while (program < messages.size() && messages[program].bytes[0] != 0xC0) ++program;
    ASSERT_GT(program, 0u);
    ASSERT_LT(program, messages.size());
    uint8_t expectedBank = c.gm ? 0 : gs.bank;
    uint8_t expectedProgram = c.gm ? uint8_t(variation & 0x7F) : gs.program;
    EXPECT_EQ(messages[program - 1].bytes, (std::vector<uint8_t>{0xB0, 0x00, expectedBank}));
    EXPECT_EQ(messages[program].bytes, (std::vector<uint8_t>{0xC0, expectedProgram}));
  }
}

}  // namespace
}  // namespace cli::testing
