// Saving and loading against real host failures, through a real machine's DOS services. Each
// case checks that the old file and the soundtrack in memory come through as they were.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "song/soundtrack_file.h"
#include "song_test_support.h"

namespace song {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Runs `check` in a forked child (after `prepare`, which may drop privileges or limit the file
// size) and returns its result: 0 when every check in it held, else the number of the first
// that did not.
int InChild(const std::function<bool()>& prepare, const std::function<int()>& check) {
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (!prepare()) _exit(100);
    _exit(check());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

bool DropToNobody() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

class HostFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old file: a soundtrack of one pattern, saved by a first machine.
    auto machine = testing::MakeMachine(dir.Path());
    testing::GuardStandIn guard(machine->dos);
    Soundtrack song;
    std::mt19937 random(3);
    testing::MakeRandomSoundtrack(song, guard, machine->memory, 1, random);
    song.fileName.SetBase("SONG");
    ASSERT_FALSE(SaveSoundtrack(song, machine->memory, guard, MidiMode{}, {}).failed);
    oldFile = testing::ReadHostFile(dir / "SONG.TRK");
    ASSERT_GT(oldFile.size(), size_t(header::kSize));
  }

  // A save of a big soundtrack over SONG.TRK that must fail: returns 0 when the failure was
  // reported and the soundtrack in memory did not change, or which check did not hold.
  int FailingSave(uint16_t expectedCode) {
    auto machine = testing::MakeMachine(dir.Path());
    testing::GuardStandIn guard(machine->dos);
    Soundtrack song;
    std::mt19937 random(4);
    testing::MakeRandomSoundtrack(song, guard, machine->memory, 40, random);
    song.header.setYear(1990);
    song.fileName.SetBase("SONG");
    SongHeader before = song.header;
    int mutesCleared = 0;
    DosStatus saved =
        SaveSoundtrack(song, machine->memory, guard, MidiMode{}, [&] { ++mutesCleared; });
    if (!saved.failed) return 1;
    if (expectedCode && saved.code != expectedCode) return 2;
    if (expectedCode && guard.shown != std::vector<uint16_t>{expectedCode}) return 3;
    if (song.header.bytes != before.bytes) return 4;
    if (mutesCleared) return 5;
    if (machine->dos.OpenHandleCount() != 0) return 6;
    return 0;
  }

  void ExpectOldFileAlone() {
    EXPECT_EQ(testing::ReadHostFile(dir / "SONG.TRK"), oldFile);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"SONG.TRK"});
  }

  testing::TempDir dir;
  Bytes oldFile;
};

TEST_F(HostFailureTest, FullDiskKeepsTheOldFile) {
  // Room for the old file's size but not for 40 busy patterns: a write falls short.
  rlim_t limit = oldFile.size() + 4096;
  int result = InChild(
      [&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        return setrlimit(RLIMIT_FSIZE, &r) == 0;
      },
      [&] { return FailingSave(pc::kDosWriteFault); });
  EXPECT_EQ(result, 0);
  ExpectOldFileAlone();
}

TEST_F(HostFailureTest, ReadOnlyDirectoryKeepsTheOldFile) {
  fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  int result = InChild(DropToNobody, [&] { return FailingSave(0); });
  fs::permissions(dir.Path(), fs::perms::owner_all);
  if (result == 100) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(result, 0);
  ExpectOldFileAlone();
}

TEST_F(HostFailureTest, NamesWithPathSeparatorsAreRefused) {
  fs::create_directory(dir / "SUB");
  auto machine = testing::MakeMachine(dir.Path());
  testing::GuardStandIn guard(machine->dos);
  Soundtrack song;
  std::mt19937 random(5);
  testing::MakeRandomSoundtrack(song, guard, machine->memory, 2, random);
  for (const char* name : {"../OUT", "SUB/X", "..\\OUT", "/tmp/X"}) {
    SCOPED_TRACE(name);
    song.fileName.SetBase("KEEP");
    SongHeader before = song.header;
    PatternTable table = song.patternTable;
    song.fileName.SetBase(name);
    DosStatus saved = SaveSoundtrack(song, machine->memory, guard, MidiMode{}, {});
    EXPECT_TRUE(saved.failed);
    EXPECT_EQ(saved.code, pc::kDosPathNotFound);

    LoadResult loaded = LoadSoundtrack(song, machine->memory, guard, MidiMode{}, name, {});
    EXPECT_TRUE(loaded.failed);
    EXPECT_EQ(loaded.code, pc::kDosPathNotFound);
    EXPECT_EQ(song.header.bytes, before.bytes);
    EXPECT_EQ(song.patternTable, table);
  }
  EXPECT_FALSE(fs::exists(dir.Path().parent_path() / "OUT.TRK"));
  EXPECT_TRUE(fs::is_empty(dir / "SUB"));
  EXPECT_EQ(testing::ReadHostFile(dir / "SONG.TRK"), oldFile);
}

}  // namespace
}  // namespace song
