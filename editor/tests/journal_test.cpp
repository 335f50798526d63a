// The journal on disk: what the edit door hears reaches the file as whole records, a journal
// read back builds the soundtrack in memory, and one cut at any byte gives back every whole
// record before the cut and says it was cut.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/session/journal_format.h"
#include "editor/tests/editor_rig.h"
#include "editor/tests/journal_rig.h"

namespace editor::testing {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> SongBytes(const SongSnapshot& song) {
  std::vector<uint8_t> bytes(song.header.bytes.begin(), song.header.bytes.end());
  bytes.insert(bytes.end(), song.patterns.begin(), song.patterns.end());
  std::string_view name = song.fileName.Text();
  bytes.insert(bytes.end(), name.begin(), name.end());
  return bytes;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

class JournalTest : public JournalRigTest {
 protected:
  JournalTest() : JournalRigTest("nw-journal") {}
};

// Edits in separate actions, each one record: the journal's song after each is kept.
TEST_F(JournalTest, ACutAtAnyByteGivesBackTheWholeRecordsBeforeIt) {
  auto rig = Started();
  Editor& editor = rig->editor;
  for (int p = 0; p < 3; ++p) editor.edits.AllocatePattern(editor.toolkit.Guard());
  std::string path = editor.journal.Store().JournalPath();
  // The allocations were records of their own; from here on one action is one record.
  std::vector<std::vector<uint8_t>> states{SongBytes(*TakeSnapshot(editor))};
  std::vector<size_t> ends{FileBytes(path).size()};
  auto action = [&](auto&& change) {
    editor.edits.BeginAction(EditAction::Note);
    change();
    editor.edits.EndAction();
    states.push_back(SongBytes(*TakeSnapshot(editor)));
    ends.push_back(FileBytes(path).size());
  };
  action([&] { editor.edits.SetNote(0, 0, 0, 49); });
  action([&] { editor.edits.SetCell(2, 31, 63, {0x3F, 0xFF, 97}); });
  action([&] {
    for (int row = 0; row < 64; ++row) editor.edits.SetParameter(1, 7, row, uint8_t(row));
  });
  action([&] { editor.edits.SetOrderEntry(0, 2); });
  action([&] {
    uint8_t name[16];
    std::memcpy(name, "Bridge          ", 16);
    editor.edits.SetPatternName(1, name);
  });

  std::vector<uint8_t> journal = FileBytes(path);
  ASSERT_EQ(journal.size(), ends.back());
  JournalContents whole = ReadJournal(journal);
  EXPECT_FALSE(whole.damaged);
  EXPECT_FALSE(whole.clean);
  EXPECT_TRUE(SongBytes(whole.song) == states.back());

  for (size_t cut = 0; cut <= journal.size(); ++cut) {
    JournalContents read = ReadJournal(std::span<const uint8_t>(journal.data(), cut));
    // The last action whose record lies wholly before the cut.
    size_t done = 0;
    while (done + 1 < ends.size() && ends[done + 1] <= cut) ++done;
    if (cut < ends[0]) {
      // Inside the base and the allocations: whatever is whole is taken, nothing more.
      ASSERT_LE(read.records, 4u) << cut;
      continue;
    }
    ASSERT_TRUE(read.valid) << cut;
    ASSERT_TRUE(SongBytes(read.song) == states[done]) << "cut at " << cut;
    bool atBoundary = std::find(ends.begin(), ends.end(), cut) != ends.end();
    ASSERT_EQ(read.damaged, !atBoundary) << cut;
  }
}

TEST_F(JournalTest, AnAlteredByteEndsTheJournalAtItsRecord) {
  auto rig = Started();
  Editor& editor = rig->editor;
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  editor.edits.SetNote(0, 0, 0, 49);
  editor.edits.SetNote(0, 0, 1, 50);
  std::vector<uint8_t> journal = FileBytes(editor.journal.Store().JournalPath());
  // The last record is the second note: flip a byte of its payload.
  journal[journal.size() - 6] ^= 0x01;
  JournalContents read = ReadJournal(journal);
  EXPECT_TRUE(read.damaged);
  EXPECT_EQ(read.song.patterns.at(song::pattern::CellOffset(0, song::pattern::Plane::Note, 0)), 49);
  EXPECT_EQ(read.song.patterns.at(song::pattern::CellOffset(0, song::pattern::Plane::Note, 1)), 0);
}

TEST_F(JournalTest, UndoneAllocationsAndReplacementsAreJournalledToo) {
  auto rig = Started();
  Editor& editor = rig->editor;
  for (int p = 0; p < 4; ++p) editor.edits.AllocatePattern(editor.toolkit.Guard());
  editor.edits.SetNote(3, 5, 9, 60);
  EditAction action;
  ASSERT_TRUE(editor.history.Undo(action));  // the note
  ASSERT_TRUE(editor.history.Undo(action));  // the fourth pattern
  editor.edits.SongReplacing(EditAction::SongErased);
  NewSong(editor);
  editor.edits.SongReplaced();
  ASSERT_TRUE(editor.history.Undo(action));  // the erase
  JournalContents read = ReadJournal(FileBytes(editor.journal.Store().JournalPath()));
  EXPECT_FALSE(read.damaged);
  EXPECT_TRUE(SongBytes(read.song) == SongBytes(*TakeSnapshot(editor)));
  EXPECT_EQ(read.song.header.patternCount(), 3);
}

TEST_F(JournalTest, ASaveMakesItCleanAndAnOrderlyEndOfACleanRunRemovesIt) {
  auto rig = Started();
  Editor& editor = rig->editor;
  std::string path = editor.journal.Store().JournalPath();
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  EXPECT_FALSE(editor.journal.Clean());
  editor.edits.SongSaved();
  EXPECT_TRUE(editor.journal.Clean());
  EXPECT_TRUE(ReadJournal(FileBytes(path)).clean);
  editor.journal.End();
  EXPECT_FALSE(fs::exists(path));
}

// A load makes the journal clean, since the song equals its file; undoing the load brings back
// the edits made before it, which no file holds, and redoing it is no fresh read of the file.
TEST_F(JournalTest, UndoingOrRedoingALoadLeavesTheJournalUnsaved) {
  auto rig = Started();
  Editor& editor = rig->editor;
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  editor.edits.SetNote(0, 2, 3, 61);
  editor.edits.SongReplacing(EditAction::SongLoaded);
  NewSong(editor);
  editor.edits.SongReplaced();
  ASSERT_TRUE(editor.journal.Clean());
  EditAction action;
  ASSERT_TRUE(editor.history.Undo(action));
  ASSERT_EQ(action, EditAction::SongLoaded);
  EXPECT_FALSE(editor.journal.Clean());
  JournalContents read = ReadJournal(FileBytes(editor.journal.Store().JournalPath()));
  EXPECT_FALSE(read.clean);
  EXPECT_TRUE(SongBytes(read.song) == SongBytes(*TakeSnapshot(editor)));
  ASSERT_TRUE(editor.history.Redo(action));
  EXPECT_FALSE(editor.journal.Clean());
}

TEST_F(JournalTest, AnEndWithUnsavedChangesKeepsItForTheNextRun) {
  std::string path;
  {
    auto rig = Started();
    rig->editor.edits.AllocatePattern(rig->editor.toolkit.Guard());
    path = rig->editor.journal.Store().JournalPath();
    rig->editor.journal.End();
  }
  ASSERT_TRUE(fs::exists(path));
  auto next = Started();
  std::vector<std::string> ended = next->editor.journal.Store().ClaimEndedJournals();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0], path);
  // A second starter finds it claimed.
  auto third = Started();
  EXPECT_TRUE(third->editor.journal.Store().ClaimEndedJournals().empty());
}

TEST_F(JournalTest, TwoRunsAtOnceNeverShareAJournal) {
  auto first = Started();
  auto second = Started();
  EXPECT_NE(first->editor.journal.Store().JournalPath(),
            second->editor.journal.Store().JournalPath());
  // Neither sees the other's running journal as one to recover.
  EXPECT_TRUE(first->editor.journal.Store().ClaimEndedJournals().empty());
  EXPECT_TRUE(second->editor.journal.Store().ClaimEndedJournals().empty());
}

}  // namespace
}  // namespace editor::testing
