/*
 * Saves soundtracks through the machine's DOS into a temporary directory, checks the bytes on the
 * host, and loads them back or offers the loader damaged copies. The fixture sends saving, loading
 * and pattern allocation through one recording guard, so a test can also check which DOS calls a
 * load made. Saving stamps the date and MIDI mode into the header, so files compare byte for byte
 * only because the machine's date is fixed and the mode is the same. The refusal tests first put a
 * good file on disk and a different soundtrack in memory, then require that a failed load leaves
 * the latter alone.
 */
#include "song/soundtrack_file.h"

#include <gtest/gtest.h>

#include <string>

#include "song/pattern_codec.h"
#include "song_test_support.h"

namespace song {
namespace {

using testing::GuardStandIn;
using Bytes = std::vector<uint8_t>;

// The first mode keeps MidiMode's defaults. The other two differ from each other only in the
// instrument set, so a different outcome between them can come from nothing else.
constexpr MidiMode kGsMode{};
constexpr MidiMode kGmMode{0, 0x330, 0x220, InstrumentSet::GM, 1, 127};
constexpr MidiMode kMt32Mode{0, 0x330, 0x220, InstrumentSet::MT32, 1, 127};

class SoundtrackFileTest : public ::testing::Test {
 protected:
  DosStatus Save(Soundtrack& s, const MidiMode& mode = kGsMode) {
    return SaveSoundtrack(s, machine->memory, guard, mode, [&] { ++muteClears; });
  }
  LoadResult Load(Soundtrack& s, std::string_view name, const MidiMode& mode = kGsMode) {
    return LoadSoundtrack(s, machine->memory, guard, mode, name, hooks);
  }
  Bytes File(const std::string& name) { return testing::ReadHostFile(dir / name); }
  // The variant seeds the generator, so the same count and variant give the same soundtrack on
  // every run.
  void Random(Soundtrack& s, int patterns, unsigned variant) {
    std::mt19937 random(variant);
    testing::MakeRandomSoundtrack(s, guard, machine->memory, patterns, random);
  }
  // Returns a copy, which stays valid after the pattern's own memory is given back to DOS.
  Bytes PatternBytes(const Soundtrack& s, int p) {
    auto bytes = s.Pattern(machine->memory, p).Bytes();
    return Bytes(bytes.begin(), bytes.end());
  }

  // The order of these members matters: the machine needs the directory's path and the guard needs
  // the machine's DOS. Destruction runs backwards, so the machine is gone before its directory is
  // removed.
  testing::TempDir dir;
  std::unique_ptr<pc::Machine> machine = testing::MakeMachine(dir.Path());
  GuardStandIn guard{machine->dos};
  Soundtrack song;
  int muteClears = 0;
  int newSongs = 0;
  NewSongHooks hooks{[&] { ++newSongs; }, {}, {}};
};

TEST_F(SoundtrackFileTest, FreshSongFileSizes) {
  for (int patterns : {0, 1}) {
    NewSong(song, guard, {});
    if (patterns) {
      ASSERT_FALSE(AllocatePattern(song, guard, machine->memory).failed);
    }
    song.fileName.SetBase("FRESH");
    ASSERT_FALSE(Save(song).failed);
    Bytes file = File("FRESH.TRK");
    // One empty pattern adds 12360 - 12288 = 72 bytes, which is 24 of the three-byte groups
    // checked below. Asserting the size first also keeps those reads inside the vector.
    ASSERT_EQ(file.size(), patterns ? 12360u : 12288u);
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + header::kSize, song.header.Data()));
    for (size_t i = header::kSize; i < file.size(); i += 3)
      ASSERT_EQ((Bytes{file[i], file[i + 1], file[i + 2]}), (Bytes{0xEA, 0x00, 0xFF})) << i;

    Soundtrack back;
    LoadResult loaded = Load(back, "FRESH");
    ASSERT_FALSE(loaded.failed) << loaded.code << " " << loaded.message;
    EXPECT_EQ(back.header.patternCount(), patterns);
  }
}

TEST_F(SoundtrackFileTest, SaveStampsDateAndModesInFileAndMemory) {
  NewSong(song, guard, {});
  // A year other than the machine's 1994, so the check below passes only if saving overwrote it.
  song.header.setYear(1990);
  song.fileName.SetBase("STAMP");
  ASSERT_FALSE(Save(song, kMt32Mode).failed);
  EXPECT_EQ(song.header.year(), testing::kTestYear);
  EXPECT_EQ(song.header.savedGmMode(), 1);
  EXPECT_EQ(song.header.savedInstrumentSet(), 2);
  EXPECT_EQ(muteClears, 1);
  Bytes file = File("STAMP.TRK");
  // Without patterns the file is the header alone, so the whole file can be compared. The match
  // shows that the stamped values went to disk as well as into memory.
  EXPECT_TRUE(std::equal(file.begin(), file.end(), song.header.Data()));
}

TEST_F(SoundtrackFileTest, RandomSoundtracksRoundTripByteForByte) {
  // 64 is the largest count the loader takes; 65 is among the refused cases further down.
  for (int patterns : {64, 2, 17}) {
    SCOPED_TRACE(patterns);
    Random(song, patterns, unsigned(patterns));
    song.fileName.SetBase("ROUND");
    ASSERT_FALSE(Save(song).failed);
    Bytes first = File("ROUND.TRK");
    // Copied after the save, so it includes the stamps, and before NewSong resets the original.
    SongHeader header = song.header;
    std::vector<Bytes> patternBytes;
    for (int p = 0; p < patterns; ++p) patternBytes.push_back(PatternBytes(song, p));
    // One soundtrack at a time fits in DOS memory.
    NewSong(song, guard, {});

    // The loading soundtrack holds other patterns first; they are given back to DOS.
    Soundtrack back;
    Random(back, 3, 99);
    // The counter runs on through the three turns, so it starts again here to count this load
    // alone.
    newSongs = 0;
    // The name is padded with blanks to eight characters here, while other tests pass it unpadded;
    // the loader takes both.
    LoadResult loaded = Load(back, "ROUND   ");
    ASSERT_FALSE(loaded.failed) << loaded.code << " " << loaded.message;
    EXPECT_EQ(newSongs, 1);
    EXPECT_EQ(back.header.bytes, header.bytes);
    EXPECT_EQ(std::string(back.fileName.Text()), "ROUND   .TRK");
    for (int p = 0; p < patterns; ++p) ASSERT_EQ(PatternBytes(back, p), patternBytes[p]);

    back.fileName.SetBase("AGAIN");
    ASSERT_FALSE(Save(back).failed);
    EXPECT_EQ(File("AGAIN.TRK"), first);
    // Gives the loaded patterns back to DOS, so that the next turn has room for its own.
    NewSong(back, guard, {});
  }
}

// What is compared is whether GM mode was on, not the instrument set: a file saved under GM also
// matches a machine running as MT-32. A mismatch is only reported, and the load still succeeds.
TEST_F(SoundtrackFileTest, ReportsWhetherTheSavedGmModeMatches) {
  NewSong(song, guard, {});
  song.fileName.SetBase("GMSONG");
  ASSERT_FALSE(Save(song, kGmMode).failed);
  struct Case {
    MidiMode running;
    bool matches;
  } cases[] = {{kGsMode, false}, {kMt32Mode, true}, {kGmMode, true}};
  for (const Case& c : cases) {
    Soundtrack back;
    LoadResult loaded = Load(back, "GMSONG", c.running);
    EXPECT_FALSE(loaded.failed);
    EXPECT_EQ(loaded.gmModeMatches, c.matches) << int(c.running.instrumentSet);
  }
}

TEST_F(SoundtrackFileTest, ReservedBytesSurviveNewSongAndTheNextSave) {
  Random(song, 1, 5);
  song.fileName.SetBase("KEEP");
  ASSERT_FALSE(Save(song).failed);
  Soundtrack back;
  ASSERT_FALSE(Load(back, "KEEP").failed);
  NewSong(back, guard, {});
  back.fileName.SetBase("KEPT");
  ASSERT_FALSE(Save(back).failed);
  Bytes kept = File("KEPT.TRK");
  // The comparison is with the first soundtrack, so the bytes must have come through a save, a
  // load, NewSong and a second save.
  EXPECT_TRUE(std::equal(song.header.reserved(), song.header.reserved() + header::kReservedSize,
                         kept.begin() + header::kReserved));
}

// A loader that refuses a file must leave the soundtrack exactly as it was.
class RefusedFileTest : public SoundtrackFileTest {
 protected:
  // The file holds two patterns and memory three from another seed, so even a partly finished load
  // would show as a difference.
  void SetUp() override {
    Random(song, 2, 11);
    song.fileName.SetBase("GOOD");
    ASSERT_FALSE(Save(song).failed);
    good = File("GOOD.TRK");
    Random(song, 3, 12);  // what is in memory when the bad file comes
    song.fileName.SetBase("MEMORY");
    // Forgets the allocations made during setup; ExpectUntouched counts the ones made from here
    // on.
    guard.functions.clear();
  }
  void ExpectUntouched(const SongHeader& header, const PatternTable& table,
                       const std::vector<Bytes>& patterns) {
    EXPECT_EQ(song.header.bytes, header.bytes);
    EXPECT_EQ(song.patternTable, table);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(PatternBytes(song, p), patterns[p]);
    EXPECT_EQ(std::string(song.fileName.Text()), "MEMORY  .TRK");
    EXPECT_EQ(newSongs, 0);
    // Counts cannot be negative, so a sum of 0 means neither call happened: the loader must judge
    // the file before it gives up or takes any pattern memory.
    EXPECT_EQ(guard.Count(pc::DosFunction::Allocate) + guard.Count(pc::DosFunction::Release), 0);
  }
  Bytes good;
};

// The texts the refusal box shows, in the manner of the DOS error texts: a leading blank, a
// short sentence ending in "!".
constexpr std::string_view kNotSoundtrack = " Not a soundtrack file!";
// This text serves three problems, Truncated, BadOrderEntry and BadEffectType, which is why the
// cases check the problem as well as the message.
constexpr std::string_view kDamaged = " Soundtrack file is damaged!";
constexpr std::string_view kTooManyPatterns = " Too many patterns in soundtrack file!";
constexpr std::string_view kTooLarge = " Soundtrack file is too large!";

TEST_F(RefusedFileTest, DamagedFilesAreRefused) {
  struct Case {
    const char* what;
    // Edits a fresh copy of the good file, which stores two patterns. A count of 3 is therefore
    // one more than stored, and order entry 2 is one past the valid entries 0 and 1.
    std::function<void(Bytes&)> damage;
    FileProblem problem;
    std::string_view message;
  } cases[] = {
      {"other magic", [](Bytes& f) { f[11] = '!'; }, FileProblem::NotSoundtrack, kNotSoundtrack},
      {"shorter than the magic", [](Bytes& f) { f.resize(11); }, FileProblem::NotSoundtrack,
       kNotSoundtrack},
      {"empty", [](Bytes& f) { f.clear(); }, FileProblem::NotSoundtrack, kNotSoundtrack},
      {"cut in the header", [](Bytes& f) { f.resize(header::kSize - 1); }, FileProblem::Truncated,
       kDamaged},
      {"cut in the last pattern", [](Bytes& f) { f.pop_back(); }, FileProblem::Truncated, kDamaged},
      {"more patterns counted than stored", [](Bytes& f) { f[header::kPatternCount] = 3; },
       FileProblem::Truncated, kDamaged},
      {"65 patterns", [](Bytes& f) { f[header::kPatternCount] = 65; }, FileProblem::TooManyPatterns,
       kTooManyPatterns},
      {"255 patterns", [](Bytes& f) { f[header::kPatternCount] = 255; },
       FileProblem::TooManyPatterns, kTooManyPatterns},
      {"played entry past the count", [](Bytes& f) { f[header::kOrderEntry] = 2; },
       FileProblem::BadOrderEntry, kDamaged},
      {"played entry 0x80", [](Bytes& f) { f[header::kOrderEntry] = 0x80; },
       FileProblem::BadOrderEntry, kDamaged},
      {"reverb type 8", [](Bytes& f) { f[header::kReverbType] = 8; }, FileProblem::BadEffectType,
       kDamaged},
      {"chorus type 0xFF", [](Bytes& f) { f[header::kChorusType] = 0xFF; },
       FileProblem::BadEffectType, kDamaged},
      // A whole soundtrack at its start does not make a huge file one.
      {"a byte past the largest file taken", [](Bytes& f) { f.resize(kMaxLoadedFileBytes + 1); },
       FileProblem::TooLarge, kTooLarge},
  };
  // One snapshot serves all the cases, because no refusal may change anything; damage left by one
  // case would show in the next ones too.
  SongHeader header = song.header;
  PatternTable table = song.patternTable;
  std::vector<Bytes> patterns{PatternBytes(song, 0), PatternBytes(song, 1), PatternBytes(song, 2)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    c.damage(bad);
    testing::WriteHostFile(dir / "BAD.TRK", bad);
    LoadResult loaded = Load(song, "BAD");
    EXPECT_TRUE(loaded.failed);
    EXPECT_EQ(loaded.status, LoadStatus::Refused);
    EXPECT_EQ(loaded.problem, c.problem);
    EXPECT_EQ(loaded.message, c.message);
    ExpectUntouched(header, table, patterns);
  }
}

TEST_F(RefusedFileTest, MissingFileGoesToTheGuard) {
  SongHeader header = song.header;
  PatternTable table = song.patternTable;
  std::vector<Bytes> patterns{PatternBytes(song, 0), PatternBytes(song, 1), PatternBytes(song, 2)};
  LoadResult loaded = Load(song, "NOSUCH");
  EXPECT_TRUE(loaded.failed);
  EXPECT_EQ(loaded.status, LoadStatus::DosFailure);
  EXPECT_EQ(loaded.code, pc::kDosFileNotFound);
  // Exactly one error is shown, and the same code also comes back in the result. A file refused
  // for its content has status Refused and a message instead.
  EXPECT_EQ(guard.shown, std::vector<uint16_t>{pc::kDosFileNotFound});
  ExpectUntouched(header, table, patterns);
}

TEST_F(RefusedFileTest, TrailingBytesUpToTheLargestFileTakenAreAccepted) {
  Bytes file = good;
  // Pads the good file with zero bytes to exactly the limit; one byte more is refused as TooLarge.
  file.resize(kMaxLoadedFileBytes);
  testing::WriteHostFile(dir / "LARGEST.TRK", file);
  LoadResult loaded = Load(song, "LARGEST");
  ASSERT_FALSE(loaded.failed) << loaded.message;
  // Memory held three patterns before, so a count of 2 shows that the file was really loaded.
  EXPECT_EQ(song.header.patternCount(), 2);
}

TEST_F(RefusedFileTest, TrailingBytesAndHiddenEntriesAreAccepted) {
  Bytes file = good;
  // Behind the Stop, an entry the file has no pattern for: never played, kept as it is.
  int stop = 0;
  while (file[header::kOrderEntry + stop] < kOrderGoTo) ++stop;
  // If the scan ended on the last order entry, there is no entry behind it, and writing one would
  // land outside the order list.
  if (stop < kOrderEntries - 1) file[header::kOrderEntry + stop + 1] = 40;
  file.insert(file.end(), {0xEA, 0xEA, 1, 2, 3});
  testing::WriteHostFile(dir / "TAIL.TRK", file);
  LoadResult loaded = Load(song, "TAIL");
  ASSERT_FALSE(loaded.failed) << loaded.message;
  EXPECT_EQ(song.header.patternCount(), 2);
  // Unlike saving, loading stamps nothing, so the header must equal the file's bytes, the hidden
  // entry 40 included.
  EXPECT_TRUE(std::equal(song.header.bytes.begin(), song.header.bytes.end(), file.begin()));
}

}  // namespace
}  // namespace song
