/*
 * Checks the soundtrack in memory: what a new song resets and keeps, how pattern blocks are
 * obtained from DOS, where a cell's bytes lie and how file names are padded. The tests that need
 * memory run on an emulated machine. Requests under test go through the guard and are counted,
 * while those that only prepare memory go straight to the machine's DOS and stay out of the
 * record. The layout and name tests need no machine.
 */
#include "song/soundtrack.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "song/cell_encoding.h"
#include "song_test_support.h"

namespace song {
namespace {

using testing::GuardStandIn;

// Header text is blank-padded to a fixed width and not terminated, so the caller gives the size.
// Padding then takes part in the comparison.
std::string Field(const uint8_t* bytes, int size) {
  return std::string(reinterpret_cast<const char*>(bytes), size_t(size));
}

class SoundtrackTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::unique_ptr<pc::Machine> machine = testing::MakeMachine(dir.Path());
  GuardStandIn guard{machine->dos};
  Soundtrack song;
};

TEST_F(SoundtrackTest, NewSongResetsEverythingButMagicSavedModesAndReserved) {
  // Taken before the first allocation, so that equality after NewSong proves that all the memory
  // came back in one piece.
  uint16_t freeAtStart = machine->dos.LargestFreeBlock();
  std::mt19937 random(7);
  testing::MakeRandomSoundtrack(song, guard, machine->memory, 5, random);
  // Values other than zero, so that a reset by NewSong could not pass unnoticed.
  song.header.setSavedGmMode(1);
  song.header.setSavedInstrumentSet(2);
  song.fileName.SetBase("SONG");
  SongHeader before = song.header;

  // Each hook appends its word, so one comparison checks that all three ran, once each and in this
  // order.
  std::string calls;
  NewSongHooks hooks{[&] { calls += "stop "; }, [&] { calls += "mutes "; },
                     [&] { calls += "editors"; }};
  NewSong(song, guard, hooks);

  EXPECT_EQ(calls, "stop mutes editors");
  const SongHeader& h = song.header;
  EXPECT_EQ(h.patternCount(), 0);
  // The helper's own NewSong had no patterns to release, so all five releases belong to the call
  // under test.
  EXPECT_EQ(guard.Count(pc::DosFunction::Release), 5);
  EXPECT_EQ(machine->dos.LargestFreeBlock(), freeAtStart);  // every block went back
  EXPECT_EQ(h.orderEntry(0), kOrderStop);
  for (int i = 1; i < kOrderEntries; ++i) ASSERT_EQ(h.orderEntry(i), 0) << i;
  for (int i = 0; i < kOrderEntries; ++i) ASSERT_EQ(h.orderTranspose(i), 0) << i;
  // Pattern numbers appear as two upper-case hexadecimal digits: pattern 26 is 1A and the last
  // one, 63, is 3F.
  EXPECT_EQ(Field(h.patternName(0), 16), "Pattern 00      ");
  EXPECT_EQ(Field(h.patternName(0x3F), 16), "Pattern 3F      ");
  EXPECT_EQ(Field(h.patternName(0x1A), 16), "Pattern 1A      ");
  for (int p = 0; p < kPatterns; ++p)
    for (int t = 0; t < kTracks; ++t)
      ASSERT_EQ(GetTrackDefaults(h, p, t), kNewSongTrackDefaults) << p << "/" << t;
  // Both fields are 32 wide: 8 letters and 24 blanks, then 7 letters and 25 blanks.
  EXPECT_EQ(Field(h.title(), 32), "Untitled" + std::string(24, ' '));
  EXPECT_EQ(Field(h.composer(), 32), "Unknown" + std::string(25, ' '));
  EXPECT_EQ(std::string(song.fileName.Text()), "UNTITLED.TRK");
  EXPECT_EQ(h.year(), testing::kTestYear);
  EXPECT_EQ(h.month(), testing::kTestMonth);
  EXPECT_EQ(h.day(), testing::kTestDay);
  EXPECT_EQ(h.reverbType(), 0);
  EXPECT_EQ(h.chorusType(), 0);

  EXPECT_EQ(Field(song.header.Data(), 12), "TRK01/AQ.MR.");
  EXPECT_EQ(h.savedGmMode(), 1);
  EXPECT_EQ(h.savedInstrumentSet(), 2);
  EXPECT_EQ(Field(h.reserved(), header::kReservedSize),
            Field(before.reserved(), header::kReservedSize));
}

TEST_F(SoundtrackTest, SixtyFourBlocksAndNoSixtyFifthRequest) {
  NewSong(song, guard, {});
  // Dirty all free memory, so that zero-filling shows.
  pc::DosRequest all;
  all.function = pc::DosFunction::Allocate;
  // DOS counts memory in paragraphs of 16 bytes, hence the factor in the fill below. Going past
  // the guard keeps this request out of the 64 counted at the end.
  all.bx = machine->dos.LargestFreeBlock();
  pc::DosResult free = machine->dos.Call(all);
  ASSERT_FALSE(free.carry);
  std::memset(machine->memory.At(free.ax), 0x5A, size_t(all.bx) * 16);
  pc::DosRequest release;
  release.function = pc::DosFunction::Release;
  release.es = free.ax;
  // The block has to be free again before the loop, so that the patterns land in the dirtied
  // memory.
  ASSERT_FALSE(machine->dos.Call(release).carry);
  std::set<pc::Segment> segments;
  for (int p = 0; p < kPatterns; ++p) {
    PatternAllocation block = AllocatePattern(song, guard, machine->memory);
    ASSERT_FALSE(block.failed) << p;
    EXPECT_EQ(block.pattern, p);
    // The set drops duplicates and sorts, so a size of 64 proves distinct blocks and neighbours
    // can be compared for overlap.
    segments.insert(song.patternTable[p]);
    auto bytes = song.Pattern(machine->memory, p).Bytes();
    ASSERT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; })) << p;
  }
  EXPECT_EQ(song.header.patternCount(), 64);
  EXPECT_EQ(segments.size(), 64u);
  // Blocks do not overlap: each is 384 paragraphs from the next one up.
  for (auto it = segments.begin(); std::next(it) != segments.end(); ++it)
    EXPECT_GE(*std::next(it) - *it, pattern::kBlockParagraphs);

  PatternAllocation extra = AllocatePattern(song, guard, machine->memory);
  EXPECT_TRUE(extra.failed);
  // Still 64: the request beyond the table's size is turned down before DOS is asked.
  EXPECT_EQ(guard.Count(pc::DosFunction::Allocate), 64);
  EXPECT_EQ(song.header.patternCount(), 64);
}

TEST_F(SoundtrackTest, RefusedBlockGoesToTheGuardAndChangesNothing) {
  NewSong(song, guard, {});
  ASSERT_FALSE(AllocatePattern(song, guard, machine->memory).failed);
  // Take all the memory DOS has left.
  pc::DosRequest all;
  all.function = pc::DosFunction::Allocate;
  all.bx = machine->dos.LargestFreeBlock();
  // Asked of the machine directly, so the only error the guard can have recorded is the refusal
  // that follows.
  ASSERT_FALSE(machine->dos.Call(all).carry);
  // The copy already holds the first pattern, so the comparison shows that the failed call neither
  // dropped that entry nor filled the next one.
  PatternTable table = song.patternTable;

  PatternAllocation block = AllocatePattern(song, guard, machine->memory);
  EXPECT_TRUE(block.failed);
  EXPECT_EQ(block.code, pc::kDosInsufficientMemory);
  EXPECT_EQ(guard.shown, std::vector<uint16_t>{pc::kDosInsufficientMemory});
  EXPECT_EQ(song.header.patternCount(), 1);
  EXPECT_EQ(song.patternTable, table);
}

TEST(PatternView, PlanesSitWhereTheLayoutSays) {
  std::array<uint8_t, pattern::kBlockBytes> block{};
  PatternView view(block.data());
  // A track takes 192 bytes, three planes of 64 rows, so a byte lies at 192 × track + 64 × plane +
  // row. Track 31, row 63 gives 6015, 6079 and 6143, the last being the final byte of the block.
  view.SetCell(31, 63, Cell{0x3A, 0x40, 58});
  view.SetEffect(1, 0, 0x12);
  EXPECT_EQ(block[192 * 31 + 63], 0x3A);
  EXPECT_EQ(block[192 * 31 + 64 + 63], 0x40);
  EXPECT_EQ(block[192 * 31 + 128 + 63], 58);
  EXPECT_EQ(block[192], 0x12);
  // Speed is the high half of the effect byte and command the low half. From 0x12 the byte becomes
  // 0xF2 and then 0xF7, so each setter must keep the other half.
  view.SetSpeed(1, 0, 0xF);
  view.SetCommand(1, 0, 0x7);
  EXPECT_EQ(view.Effect(1, 0), 0xF7);
  // Reads the same bytes without a copy, so it sees the later ClearTrack too.
  ConstPatternView reader(block.data());
  EXPECT_EQ(reader.CellAt(31, 63), (Cell{0x3A, 0x40, 58}));
  view.ClearTrack(31);
  EXPECT_EQ(reader.CellAt(31, 63), Cell{});
  EXPECT_EQ(reader.Effect(1, 0), 0xF7);  // the neighbouring column stays
}

TEST(FileName, PaddedBaseAndTrimmedDosName) {
  // The base is padded or cut to eight characters, so ABCDEFGHIJ loses IJ. The DOS name drops only
  // the blanks at the end: the one inside MY SONG stays, and an empty base leaves just the
  // extension.
  struct Case {
    const char* base;
    const char* text;
    const char* dosName;
  } cases[] = {{"SONG", "SONG    .TRK", "SONG.TRK"},
               {"ABCDEFGHIJ", "ABCDEFGH.TRK", "ABCDEFGH.TRK"},
               {"MY SONG ", "MY SONG .TRK", "MY SONG.TRK"},
               {"", "        .TRK", ".TRK"}};
  for (const Case& c : cases) {
    FileName name;
    name.SetBase(c.base);
    EXPECT_EQ(std::string(name.Text()), c.text);
    // EXPECT_STREQ reads up to a zero byte, so this also checks that the text is terminated.
    EXPECT_STREQ(name.CStr(), c.text);
    EXPECT_STREQ(name.DosName().data(), c.dosName);
  }
}

}  // namespace
}  // namespace song
