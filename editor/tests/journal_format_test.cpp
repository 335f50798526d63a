// The journal's bytes as the README describes them, written out by the test itself; the records a
// reader must stop at although their checks are right; and journals torn at every byte, each of
// which gives back a soundtrack the file check accepts, equal to the one some whole prefix of the
// actions made.
#include "editor/session/journal_format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "editor/tests/editor_rig.h"
#include "editor/tests/journal_rig.h"
#include "song/file_check.h"
#include "song/pattern_codec.h"
#include "song/soundtrack_file.h"

namespace editor::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// --- The format, from the README's words alone.

uint32_t ReadmeFnv1a(const Bytes& bytes) {
  uint32_t hash = 2166136261u;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 16777619u;
  return hash;
}

void PutLe32(Bytes& out, uint32_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value >> 16));
  out.push_back(uint8_t(value >> 24));
}

// kind:u8 length:u32 payload check:u32, the check over kind, length and payload.
Bytes Framed(char kind, const Bytes& payload) {
  Bytes record{uint8_t(kind)};
  PutLe32(record, uint32_t(payload.size()));
  record.insert(record.end(), payload.begin(), payload.end());
  PutLe32(record, ReadmeFnv1a(record));
  return record;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Bytes kMagic = {'N', 'W', 'J', 'O', 'U', 'R', 'N', '1'};

Bytes BasePayload(const SongSnapshot& song, bool clean) {
  Bytes payload{uint8_t(clean ? 1 : 0)};
  std::string_view base = song.fileName.Base();
  payload.insert(payload.end(), base.begin(), base.end());
  payload.insert(payload.end(), song.header.bytes.begin(), song.header.bytes.end());
  payload.insert(payload.end(), song.patterns.begin(), song.patterns.end());
  return payload;
}

// One change of a Changes record: block 0xFF is the header.
Bytes Change(uint8_t block, int offset, uint8_t value) {
  return {block, uint8_t(offset), uint8_t(offset >> 8), value};
}

Bytes FileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), {});
}

Bytes SongBytes(const SongSnapshot& song) {
  Bytes bytes(song.header.bytes.begin(), song.header.bytes.end());
  bytes.insert(bytes.end(), song.patterns.begin(), song.patterns.end());
  std::string_view name = song.fileName.Base();
  bytes.insert(bytes.end(), name.begin(), name.end());
  return bytes;
}

// The soundtrack file of a song, compressed by the file's own code, for the file check.
Bytes SoundtrackFileOf(const SongSnapshot& song) {
  Bytes file(song.header.bytes.begin(), song.header.bytes.end());
  Bytes code(song::kMaxPatternCodeBytes);
  for (size_t at = 0; at < song.patterns.size(); at += song::pattern::kBlockBytes) {
    std::span<const uint8_t, song::pattern::kBlockBytes> block(song.patterns.data() + at,
                                                               song::pattern::kBlockBytes);
    size_t length =
        song::CompressPattern(block, std::span<uint8_t, song::kMaxPatternCodeBytes>(code));
    file.insert(file.end(), code.begin(), code.begin() + long(length));
  }
  return file;
}

song::FileProblem FileCheck(const SongSnapshot& song) {
  return song::ScanSoundtrackFile(SoundtrackFileOf(song)).problem;
}

class JournalFormat : public JournalRigTest {
 protected:
  JournalFormat() : JournalRigTest("nw-journal-format") {}

  static Bytes Journal(EditorRig& rig) {
    return FileBytes(rig.editor.journal.Store().JournalPath());
  }
};

TEST_F(JournalFormat, TheEditorWritesTheReadmesBytes) {
  auto rig = Started();
  Editor& editor = rig->editor;
  SongSnapshot empty = *TakeSnapshot(editor);
  Bytes expected = Joined({kMagic, Framed('B', BasePayload(empty, true))});
  ASSERT_EQ(Journal(*rig), expected);

  // A new pattern outside any action, then a note entry: 10 and 13 bytes, checks as computed by
  // hand from the README's FNV-1a.
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  editor.edits.BeginAction(EditAction::Note);
  editor.edits.SetNote(0, 0, 0, 49);  // track 0, row 0: the note plane starts at byte 128
  editor.edits.EndAction();
  const Bytes allocation = {'A', 1, 0, 0, 0, 0, 0x27, 0xD9, 0x4A, 0xB4};
  const Bytes note = {'C', 4, 0, 0, 0, 0x00, 0x80, 0x00, 49, 0x39, 0xDE, 0xDC, 0x51};
  EXPECT_EQ(Framed('A', {0}), allocation);
  EXPECT_EQ(Framed('C', Change(0, 128, 49)), note);
  ASSERT_EQ(Journal(*rig), Joined({expected, allocation, note}));

  // A new pattern in the structure editor is an order change and an allocation in one action:
  // one group record holding both, whole.
  editor.edits.BeginAction(EditAction::OrderInserted);
  editor.edits.SetOrderEntry(1, 1);
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  editor.edits.EndAction();
  Bytes group = Framed(
      'G', Joined({Framed('C', Change(0xFF, song::header::kOrderEntry + 1, 1)), Framed('A', {1})}));
  ASSERT_EQ(Journal(*rig), Joined({expected, allocation, note, group}));

  JournalContents read = ReadJournal(Journal(*rig));
  EXPECT_TRUE(read.valid);
  EXPECT_FALSE(read.damaged);
  EXPECT_FALSE(read.clean);
  EXPECT_EQ(read.records, 4u);
  EXPECT_EQ(SongBytes(read.song), SongBytes(*TakeSnapshot(editor)));
}

// A base of three patterns whose order list plays 0, 1, 2 and stops.
SongSnapshot ThreePatterns() {
  SongSnapshot song;
  std::memcpy(song.header.magic(), song::kMagicText.data(), song::header::kMagicSize);
  song.header.patternCount() = 3;
  for (int i = 0; i < 3; ++i) song.header.orderEntry(i) = uint8_t(i);
  song.header.orderEntry(3) = song::kOrderStop;
  song.patterns.assign(3 * song::pattern::kBlockBytes, 0);
  return song;
}

// Records whose checks are right and whose values break the model's rules: the reader stops at
// each, keeping the song before it. The good record after each is never applied either.
TEST(JournalRecords, ForgedRecordsWithRightChecksAreRefused) {
  const int order = song::header::kOrderEntry;
  struct Case {
    const char* what;
    Bytes record;
  };
  const std::vector<Case> cases = {
      {"reverb type 255", Framed('C', Change(0xFF, song::header::kReverbType, 255))},
      {"reverb type 8", Framed('C', Change(0xFF, song::header::kReverbType, 8))},
      {"chorus type 8", Framed('C', Change(0xFF, song::header::kChorusType, 8))},
      {"an order entry of 0x50", Framed('C', Change(0xFF, order, 0x50))},
      {"an order entry one past the patterns", Framed('C', Change(0xFF, order + 3, 3))},
      {"the pattern count", Framed('C', Change(0xFF, song::header::kPatternCount, 5))},
      {"the magic", Framed('C', Change(0xFF, 0, 'X'))},
      {"an offset past a pattern block", Framed('C', Change(1, 6144, 1))},
      {"an offset past the header", Framed('C', Change(0xFF, 12288, 0))},
      {"a pattern that does not exist", Framed('C', Change(3, 0, 1))},
      {"a bad block number", Framed('C', Change(0x80, 0, 1))},
      {"a change cut short", Framed('C', {0, 0, 0})},
      {"a good change and a bad one", Framed('C', Joined({Change(0, 5, 9), Change(7, 0, 1)}))},
      {"an allocation of the wrong number", Framed('A', {5})},
      {"an allocation without a number", Framed('A', {})},
      {"a release of the wrong number", Framed('R', {0})},
      {"a release of a pattern the order list plays", Framed('R', {2})},
      {"an unknown kind", Framed('Z', {1})},
      {"a group whose inner check is wrong",
       [] {
         Bytes inner = Framed('C', Change(0, 0, 1));
         inner.back() ^= 1;
         return Framed('G', inner);
       }()},
      {"a group ending in a bad order list", Framed('G', Joined({Framed('C', Change(0, 0, 1)),
                                                                 Framed('C', Change(0xFF, order, 9))}))},
      {"a group holding a base", Framed('G', Framed('B', BasePayload(ThreePatterns(), false)))},
      {"a group in a group", Framed('G', Framed('G', Framed('C', Change(0, 0, 1))))},
      {"an empty group", Framed('G', {})},
      {"a base with reverb type 9",
       [] {
         SongSnapshot bad = ThreePatterns();
         bad.header.reverbType() = 9;
         return Framed('B', BasePayload(bad, false));
       }()},
      {"a base with too few pattern bytes",
       [] {
         Bytes payload = BasePayload(ThreePatterns(), false);
         payload.pop_back();
         return Framed('B', payload);
       }()},
  };
  SongSnapshot base = ThreePatterns();
  Bytes start =
      Joined({kMagic, Framed('B', BasePayload(base, false)), Framed('C', Change(1, 100, 42))});
  JournalContents before = ReadJournal(start);
  ASSERT_TRUE(before.valid);
  ASSERT_FALSE(before.damaged);
  ASSERT_EQ(before.records, 2u);
  for (const Case& c : cases) {
    Bytes journal = Joined({start, c.record, Framed('C', Change(2, 7, 7))});
    JournalContents read = ReadJournal(journal);
    EXPECT_TRUE(read.damaged) << c.what;
    EXPECT_EQ(read.records, before.records) << c.what;
    EXPECT_EQ(SongBytes(read.song), SongBytes(before.song)) << c.what;
    EXPECT_EQ(FileCheck(read.song), song::FileProblem::None) << c.what;
  }
  // A journal that starts with anything but a base gives nothing.
  JournalContents headless = ReadJournal(Joined({kMagic, Framed('C', Change(0, 0, 1))}));
  EXPECT_FALSE(headless.valid);
  EXPECT_TRUE(headless.damaged);
}

// The rules refuse what breaks the file, not what merely looks odd.
TEST(JournalRecords, RecordsWithinTheRulesAreTaken) {
  const int order = song::header::kOrderEntry;
  const std::vector<Bytes> records = {
      Framed('C', Change(0xFF, song::header::kReverbType, 7)),
      // Behind the Stop the order list is never played: anything may stand there.
      Framed('C', Change(0xFF, order + 4, 0x50)),
      Framed('C', Change(0xFF, order + 1, song::kOrderGoTo)),
      Framed('G', Joined({Framed('C', Change(0xFF, order + 3, 3)), Framed('A', {3})})),
      // The version-1 form of a new pattern, and of its undo: separate records, taken together.
      Framed('C', Change(0xFF, order + 3, 4)),
      Framed('A', {4}),
      Framed('R', {4}),
      Framed('C', Change(0xFF, order + 3, song::kOrderStop)),
  };
  Bytes journal = Joined({kMagic, Framed('B', BasePayload(ThreePatterns(), false))});
  for (const Bytes& record : records) journal.insert(journal.end(), record.begin(), record.end());
  JournalContents read = ReadJournal(journal);
  EXPECT_FALSE(read.damaged);
  EXPECT_EQ(read.song.header.reverbType(), 7);
  EXPECT_EQ(read.song.header.orderEntry(1), song::kOrderGoTo);
  EXPECT_EQ(read.song.header.patternCount(), 4);
  EXPECT_EQ(read.song.header.orderEntry(3), song::kOrderStop);
  EXPECT_EQ(FileCheck(read.song), song::FileProblem::None);
}

// ~200 random actions of every kind, the journal torn at every byte of each file it was: every
// recovery passes the file check and equals the song after the last action wholly before the
// cut.
TEST_F(JournalFormat, ATornJournalGivesBackTheSongAfterAWholePrefixOfTheActions) {
  auto rig = Started();
  Editor& editor = rig->editor;
  SongEdit& edits = editor.edits;
  std::mt19937 random(2027);
  auto below = [&](int n) { return int(random() % uint32_t(n)); };
  Bytes loadable;  // a soundtrack file taken from the song part-way through

  std::vector<Bytes> states{SongBytes(*TakeSnapshot(editor))};
  struct Generation {
    Bytes file;
    std::vector<std::pair<size_t, size_t>> ends;  // file size, states index built by it
  };
  std::vector<Generation> generations{{Journal(*rig), {{Journal(*rig).size(), 0}}}};

  auto newPattern = [&] {
    int count = editor.soundtrack.header.patternCount();
    if (count >= 12) return;
    int entry = below(8);
    edits.BeginAction(EditAction::OrderInserted);
    for (int i = song::kOrderEntries - 1; i > entry; --i)
      edits.SetOrderEntry(i, editor.soundtrack.header.orderEntry(i - 1));
    edits.SetOrderEntry(entry, uint8_t(count));
    edits.AllocatePattern(editor.toolkit.Guard());
    edits.EndAction();
  };
  constexpr int kActions = 200;
  for (int a = 0; a < kActions; ++a) {
    int count = editor.soundtrack.header.patternCount();
    int kind = count == 0 ? 0 : below(100);
    EditAction undone;
    if (kind < 15) {
      newPattern();
    } else if (kind < 45) {
      edits.BeginAction(EditAction::Note);
      edits.SetNote(below(count), below(32), below(64), uint8_t(1 + below(96)));
      edits.EndAction();
    } else if (kind < 55) {
      edits.BeginAction(EditAction::BlockCopied);
      int pattern = below(count), track = below(32);
      for (int row = 0; row < 64; ++row)
        edits.SetCell(pattern, track, row, {uint8_t(below(97)), uint8_t(below(16)), 0x40});
      edits.EndAction();
    } else if (kind < 62) {
      // An entry the list plays: one before its Stop.
      int played = 0;
      while (played < song::kOrderEntries &&
             editor.soundtrack.header.orderEntry(played) != song::kOrderStop)
        ++played;
      if (played > 0) {
        edits.BeginAction(EditAction::OrderEntry);
        edits.SetOrderEntry(below(played), uint8_t(below(count)));
        edits.EndAction();
      }
    } else if (kind < 66) {
      edits.BeginAction(EditAction::ReverbType);
      edits.SetReverbType(uint8_t(below(8)));
      edits.EndAction();
    } else if (kind < 70) {
      edits.BeginAction(EditAction::TrackSetting);
      edits.SetTrackSetting(song::TrackSetting::Instrument, below(count), below(32),
                            uint8_t(below(128)));
      edits.EndAction();
    } else if (kind < 86) {
      editor.history.Undo(undone);
    } else if (kind < 94) {
      editor.history.Redo(undone);
    } else if (kind < 96) {
      loadable = SoundtrackFileOf(*TakeSnapshot(editor));
      edits.SongReplacing(EditAction::SongErased);
      NewSong(editor);
      edits.SongReplaced();
    } else if (!loadable.empty()) {
      edits.SongReplacing(EditAction::SongLoaded);
      song::LoadResult result = song::LoadSoundtrackBytes(editor.soundtrack, editor.machine.memory,
                                                          editor.toolkit.Guard(), editor.midiMode,
                                                          loadable, NewSongHooks(editor));
      ASSERT_FALSE(result.failed);
      edits.SongReplaced();
    } else {
      newPattern();
    }
    states.push_back(SongBytes(*TakeSnapshot(editor)));
    Bytes file = Journal(*rig);
    Generation& last = generations.back();
    bool appended = file.size() >= last.file.size() &&
                    std::equal(last.file.begin(), last.file.end(), file.begin());
    if (!appended) generations.push_back({});
    generations.back().file = file;
    generations.back().ends.emplace_back(file.size(), states.size() - 1);
  }
  ASSERT_GE(generations.size(), 3u) << "the loads and erases wrote the journal anew";

  size_t cuts = 0;
  for (const Generation& generation : generations) {
    const Bytes& file = generation.file;
    for (size_t cut = 0; cut <= file.size(); ++cut) {
      JournalContents read = ReadJournal(std::span<const uint8_t>(file.data(), cut));
      if (cut < generation.ends.front().first) {
        // Inside the base: nothing to give back, and nothing given.
        ASSERT_FALSE(read.valid) << cut;
        continue;
      }
      ++cuts;
      ASSERT_TRUE(read.valid) << cut;
      ASSERT_EQ(FileCheck(read.song), song::FileProblem::None) << "cut at " << cut;
      size_t done = 0;
      while (done + 1 < generation.ends.size() && generation.ends[done + 1].first <= cut) ++done;
      ASSERT_TRUE(SongBytes(read.song) == states[generation.ends[done].second])
          << "cut at " << cut << " of " << file.size();
    }
  }
  EXPECT_GT(cuts, 2000u);
}

}  // namespace
}  // namespace editor::testing
