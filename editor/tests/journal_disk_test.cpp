// The journal against its disk: a file size limit that refuses its writes (as a full disk does),
// state directories that cannot be used, where the environment puts it, and its compaction.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/session/journal_format.h"
#include "editor/session/undo_keys.h"
#include "editor/tests/editor_rig.h"
#include "editor/timer/live_displays.h"

namespace editor::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes FileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), {});
}

Bytes SongBytes(const SongSnapshot& song) {
  Bytes bytes(song.header.bytes.begin(), song.header.bytes.end());
  bytes.insert(bytes.end(), song.patterns.begin(), song.patterns.end());
  return bytes;
}

// The player's message line: 32 cells on row 2 from column 3.
std::string MessageLine(EditorRig& rig) {
  const uint8_t* page = rig.machine.memory.At(pc::kTextSegment);
  std::string text;
  for (int i = 0; i < 32; ++i)
    text += char(page[(editor::kIllegalJumpRow * 80 + editor::kIllegalJumpColumn + i) * 2]);
  return text;
}

std::string Padded(std::string text) {
  text.resize(32, ' ');
  return text;
}

// A file size limit on this process for as long as it lives: writes past it fail with EFBIG,
// as writes to a full disk fail with ENOSPC (the signal the kernel sends with it is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(size_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldSignal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { Lift(); }
  void Lift() {
    if (lifted_) return;
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldSignal_);
    lifted_ = true;
  }

 private:
  rlimit saved_{};
  sighandler_t oldSignal_ = SIG_DFL;
  bool lifted_ = false;
};

class JournalDisk : public ::testing::Test {
 protected:
  JournalDisk() {
    static int count = 0;
    root_ = fs::temp_directory_path() /
            ("nw-journal-disk-" + std::to_string(getpid()) + "-" + std::to_string(++count));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~JournalDisk() override { fs::remove_all(root_); }

  std::unique_ptr<EditorRig> Rig(std::vector<std::string> environment) {
    pc::MachineConfig config = QuietMachine();
    config.dos.environment = std::move(environment);
    auto rig = std::make_unique<EditorRig>(config);
    rig->StartUp();
    return rig;
  }

  std::unique_ptr<EditorRig> Started() {
    auto rig = Rig({"XDG_STATE_HOME=" + (root_ / "state").string()});
    EXPECT_TRUE(rig->editor.journal.Start());
    return rig;
  }

  static void Name(Editor& editor, int pattern, const char* text) {
    uint8_t name[16];
    std::memset(name, ' ', 16);
    std::memcpy(name, text, std::strlen(text));
    editor.edits.BeginAction(EditAction::PatternName);
    editor.edits.SetPatternName(pattern, name);
    editor.edits.EndAction();
  }

  static void Note(Editor& editor, int row, uint8_t note) {
    editor.edits.BeginAction(EditAction::Note);
    editor.edits.SetNote(0, 0, row, note);
    editor.edits.EndAction();
  }

  fs::path root_;
};

TEST_F(JournalDisk, AFullDiskKeepsWhatIsWrittenSaysWhyAndWritesAPictureWhenSpaceReturns) {
  auto rig = Started();
  Editor& editor = rig->editor;
  fs::path path = editor.journal.Store().JournalPath();
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  Note(editor, 0, 49);
  Bytes written = FileBytes(path);
  ASSERT_EQ(Padded(""), MessageLine(*rig));

  FileSizeLimit limit(written.size() + 20);
  Name(editor, 0, "Refused");  // 73 bytes: more than the disk takes
  EXPECT_EQ(FileBytes(path), written) << "what was written stays, the torn part is cut off";
  EXPECT_EQ(MessageLine(*rig), Padded("Can't write journal: size limit"));
  EXPECT_FALSE(editor.journal.OnDisk());
  // A small action would fit, but the refused one waits before it: nothing goes out of order.
  Note(editor, 1, 50);
  EXPECT_EQ(FileBytes(path), written);
  ASSERT_TRUE(fs::exists(path));
  // Said once: after other words of ours have come and gone with the next change, the journal
  // does not say it again while the disk gives the same answer.
  ShowOwnMessage(editor, "Undone: note");
  Note(editor, 2, 51);
  EXPECT_EQ(MessageLine(*rig), Padded(""));

  limit.Lift();
  Note(editor, 3, 52);
  EXPECT_TRUE(editor.journal.OnDisk());
  EXPECT_EQ(MessageLine(*rig), Padded("Journal written again"));
  // One whole-song record holding everything, the refused actions included.
  Bytes journal = FileBytes(path);
  JournalContents read = ReadJournal(journal);
  EXPECT_FALSE(read.damaged);
  EXPECT_EQ(read.records, 1u);
  EXPECT_FALSE(read.clean);
  EXPECT_EQ(SongBytes(read.song), SongBytes(*TakeSnapshot(editor)));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.song.header.patternName(0)), 7),
            "Refused");
}

// The same on a real full disk: a small tmpfs of the test's own, filled up beside the journal.
TEST_F(JournalDisk, OnAFullTmpfsTheMessageSaysDiskFullAndTheJournalComesBackWhole) {
  fs::path disk = root_ / "small";
  fs::create_directories(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here (needs CAP_SYS_ADMIN)";
  struct Unmount {
    fs::path path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  auto rig = Rig({"XDG_STATE_HOME=" + disk.string()});
  Editor& editor = rig->editor;
  ASSERT_TRUE(editor.journal.Start());
  fs::path path = editor.journal.Store().JournalPath();
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  {
    // Every free block taken.
    std::ofstream filler(disk / "filler", std::ios::binary);
    std::vector<char> chunk(4096, 'f');
    while (filler.write(chunk.data(), long(chunk.size()))) filler.flush();
  }
  Bytes before = FileBytes(path);
  // Notes until the journal's last block is full: 13 bytes each.
  int note = 0;
  for (; note < 1000 && editor.journal.OnDisk(); ++note) {
    before = FileBytes(path);
    editor.edits.BeginAction(EditAction::Note);
    editor.edits.SetNote(0, note / 64, note % 64, uint8_t(1 + note % 96));
    editor.edits.EndAction();
  }
  ASSERT_FALSE(editor.journal.OnDisk()) << "the journal's last block never filled";
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_EQ(MessageLine(*rig), Padded("Can't write journal: disk full"));

  fs::remove(disk / "filler");
  Note(editor, 0, 90);
  EXPECT_TRUE(editor.journal.OnDisk());
  JournalContents read = ReadJournal(FileBytes(path));
  EXPECT_EQ(read.records, 1u);
  EXPECT_EQ(SongBytes(read.song), SongBytes(*TakeSnapshot(editor)));
  editor.journal.End();
}

TEST_F(JournalDisk, AnEndWhileTheDiskRefusesKeepsTheJournal) {
  auto rig = Started();
  Editor& editor = rig->editor;
  fs::path path = editor.journal.Store().JournalPath();
  // A save makes the journal clean; the disk then refuses the first change after it.
  editor.edits.SongSaved();
  Bytes saved = FileBytes(path);
  {
    FileSizeLimit limit(saved.size());
    editor.edits.AllocatePattern(editor.toolkit.Guard());
    editor.journal.End();
  }
  EXPECT_EQ(FileBytes(path), saved) << "kept: the next start sees a clean journal at worst";
}

// A picture that cannot be written after a load leaves the old journal as it was, and nothing of
// the loaded song is appended to it (it would build a song that never was).
TEST_F(JournalDisk, AReplacedSongIsNeverAppendedToTheJournalOfTheOldOne) {
  auto rig = Started();
  Editor& editor = rig->editor;
  fs::path path = editor.journal.Store().JournalPath();
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  Note(editor, 0, 49);
  Bytes written = FileBytes(path);
  // A loaded song of three patterns: its picture is larger than the disk takes.
  SongSnapshot loaded = *TakeSnapshot(editor);
  loaded.patterns.resize(3 * song::pattern::kBlockBytes, 7);
  loaded.header.patternCount() = 3;
  FileSizeLimit limit(written.size() + 100);
  RestoreSnapshot(editor, loaded, EditAction::SongLoaded);
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  Note(editor, 5, 60);
  EXPECT_EQ(FileBytes(path), written);
  EXPECT_FALSE(editor.journal.OnDisk());
  EXPECT_EQ(MessageLine(*rig), Padded("Can't write journal: size limit"));
  limit.Lift();
  Note(editor, 1, 50);
  JournalContents read = ReadJournal(FileBytes(path));
  EXPECT_EQ(read.records, 1u);
  EXPECT_EQ(SongBytes(read.song), SongBytes(*TakeSnapshot(editor)));
}

// Where the journal goes for each environment, and what the message line says when it goes
// nowhere.
TEST_F(JournalDisk, TheStateDirectoryComesFromTheEnvironment) {
  std::string home = (root_ / "home").string();
  std::string xdg = (root_ / "xdg").string();
  fs::create_directories(root_ / "home");
  std::ofstream(root_ / "plain-file") << "x";
  struct Case {
    std::vector<std::string> environment;
    std::string directory;  // empty: no journal
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"XDG_STATE_HOME=" + xdg, "HOME=" + home}, xdg + "/notewright", ""},
      {{"XDG_STATE_HOME=relative/state", "HOME=" + home}, home + "/.local/state/notewright", ""},
      {{"HOME=" + home}, home + "/.local/state/notewright", ""},
      {{"XDG_STATE_HOME=relative/state"}, "", "Recovery off: no state dir"},
      {{}, "", "Recovery off: no state dir"},
      {{"XDG_STATE_HOME=" + (root_ / "plain-file").string()}, "", "Recovery off: not a dir"},
  };
  for (const Case& c : cases) {
    std::string what = c.environment.empty() ? "nothing" : c.environment[0];
    auto rig = Rig(c.environment);
    bool started = rig->editor.journal.Start();
    EXPECT_EQ(started, !c.directory.empty()) << what;
    EXPECT_EQ(MessageLine(*rig), Padded(c.message)) << what;
    if (!started) continue;
    fs::path journal = rig->editor.journal.Store().JournalPath();
    EXPECT_EQ(journal.parent_path().string(), c.directory) << what;
    EXPECT_TRUE(fs::exists(journal)) << what;
    rig->editor.journal.End();
  }
  EXPECT_FALSE(fs::exists("relative")) << "a relative XDG_STATE_HOME is never used";
}

// Past 8 MiB of records the journal is written anew as one picture, which still recovers.
TEST_F(JournalDisk, EditsPastEightMebibytesMakeItOneWholeSongRecord) {
  auto rig = Started();
  Editor& editor = rig->editor;
  fs::path path = editor.journal.Store().JournalPath();
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  size_t largest = 0;
  bool shrank = false;
  for (int action = 0; action < 1100 && !shrank; ++action) {
    // One action of 2048 note changes: 8 KiB of record.
    editor.edits.BeginAction(EditAction::BlockCopied);
    for (int track = 0; track < 32; ++track)
      for (int row = 0; row < 64; ++row)
        editor.edits.SetNote(0, track, row, uint8_t(1 + (action + track + row) % 96));
    editor.edits.EndAction();
    size_t size = editor.journal.Store().JournalBytes();
    shrank = size < largest;
    largest = std::max(largest, size);
  }
  // The action that took it past 8 MiB wrote the picture at once.
  ASSERT_TRUE(shrank);
  EXPECT_LE(largest, size_t(8) << 20);
  EXPECT_GT(largest, (size_t(8) << 20) - 9000);
  Bytes journal = FileBytes(path);
  EXPECT_LT(journal.size(), size_t(64) << 10);
  JournalContents read = ReadJournal(journal);
  EXPECT_FALSE(read.damaged);
  EXPECT_EQ(read.records, 1u);
  EXPECT_FALSE(read.clean);
  EXPECT_EQ(SongBytes(read.song), SongBytes(*TakeSnapshot(editor)));
}

}  // namespace
}  // namespace editor::testing
