// The save and load dialogs against what a real directory holds: links, hard links, a directory
// of the soundtrack's name, leftovers of killed saves, a file far too large to be a soundtrack.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/tests/menu_drive.h"
#include "song/song_header.h"

namespace editor::testing {
namespace {

namespace fs = std::filesystem;
using namespace menu_drive;

// The save dialog with its defaults: UNTITLED.TRK.
const std::string kSaveUntitled = Menu(1) + "key Enter\nkey Enter\nkey Enter\n";

bool IsSoundtrack(const std::string& bytes) {
  return bytes.size() == 12288u && bytes.substr(0, song::kMagicText.size()) == song::kMagicText;
}

int EndedProcess() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return int(child);
}

struct LinkCase {
  const char* what;
  std::string target;  // what UNTITLED.TRK links to; "" for a hard link to OTHER.TRK
  std::string lands;   // the file, relative to the directory, that holds the save
};

class SaveThroughLink : public ::testing::TestWithParam<LinkCase> {};

// A save writes through a symbolic link as the command-line tools do: the link stays and the
// file it leads to, in another directory too and under a name DOS could not take, holds the
// soundtrack. A hard link is a name of its own: it gets the new file, the other name keeps the
// old contents.
TEST_P(SaveThroughLink, LeavesTheLinkAndWritesTheFileItNames) {
  const LinkCase& c = GetParam();
  EditorDrive drive;
  fs::create_directories(drive.Directory() / "elsewhere");
  drive.WriteFile("elsewhere/real.trk", "old");
  drive.WriteFile("OTHER.TRK", "old");
  const fs::path link = drive.Directory() / "UNTITLED.TRK";
  if (c.target.empty()) {
    fs::create_hard_link(drive.Directory() / "OTHER.TRK", link);
  } else if (c.target == "absolute") {
    fs::create_symlink(drive.Directory() / "elsewhere/real.trk", link);
  } else {
    fs::create_symlink(c.target, link);
  }
  ASSERT_EQ(Session(drive, kSaveUntitled).status, 0);

  EXPECT_TRUE(IsSoundtrack(drive.ReadFile(c.lands))) << c.what;
  EXPECT_EQ(fs::is_symlink(link), !c.target.empty()) << c.what;
  if (c.target.empty()) {
    EXPECT_EQ(drive.ReadFile("OTHER.TRK"), "old");
  } else if (c.lands != "elsewhere/real.trk") {
    EXPECT_EQ(drive.ReadFile("elsewhere/real.trk"), "old");
  }
  for (const auto& entry : fs::recursive_directory_iterator(drive.Directory())) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
}

const std::string kLongName = "elsewhere/" + std::string(250, 'w') + ".trk";

std::string LinkCaseName(const ::testing::TestParamInfo<LinkCase>& info) {
  static const char* const kNames[] = {"Relative", "Absolute", "LongName", "Hard"};
  return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Links, SaveThroughLink,
                         ::testing::Values(LinkCase{"relative, into another directory",
                                                    "elsewhere/real.trk", "elsewhere/real.trk"},
                                           LinkCase{"absolute", "absolute", "elsewhere/real.trk"},
                                           LinkCase{"to a 254-character name", kLongName,
                                                    kLongName},
                                           LinkCase{"hard", "", "UNTITLED.TRK"}),
                         LinkCaseName);

// A directory of the soundtrack's name cannot be replaced: the guard's recoverable box (the DOS
// text for a disk the program may not write, the nearest of the texts the program can come back
// from), and the directory stays.
TEST(SaveEdges, ADirectoryOfTheNameIsARecoverableErrorAndStays) {
  EditorDrive drive;
  fs::create_directories(drive.Directory() / "UNTITLED.TRK");
  DriveResult result = Session(drive, kSaveUntitled + "screen\nkey Space\nscreen\n");
  ASSERT_EQ(result.status, 0);
  EXPECT_TRUE(ScreenHas(Dump(result, 0), " Attempted write on write protected disk!"));
  EXPECT_TRUE(ScreenHas(Dump(result, 1), "MusicTitle: Untitled"));
  EXPECT_TRUE(fs::is_directory(drive.Directory() / "UNTITLED.TRK"));
}

// Saves killed between their create and their close leave temporary files; the editor's start
// removes those whose process has ended, of any name, and leaves a running save's alone.
TEST(SaveEdges, StartUpRemovesWhatKilledSavesLeft) {
  EditorDrive drive;
  const std::string ended = std::to_string(EndedProcess());
  const std::string dead = ".SONG.TRK." + ended + "-0badf00d.part";
  const std::string otherDead = ".MINE.TRK." + ended + "-00000001.part";
  const std::string running = ".SONG.TRK." + std::to_string(getppid()) + "-0badf00d.part";
  for (const std::string& name : {dead, otherDead, running}) drive.WriteFile(name, "half");
  ASSERT_EQ(Session(drive, "").status, 0);
  EXPECT_FALSE(fs::exists(drive.Directory() / dead));
  EXPECT_FALSE(fs::exists(drive.Directory() / otherDead));
  EXPECT_TRUE(fs::exists(drive.Directory() / running));
}

// A 2 GiB file that begins with a soundtrack: the list shows its size as the eight-digit field
// shows any larger number, by its last eight digits, and loading it is refused as the tools
// refuse it; the soundtrack in memory stays.
TEST(SaveEdges, AFileTooLargeIsListedInTheFieldAndRefused) {
  EditorDrive drive;
  drive.WriteFile("HUGE.TRK", LoopingSong("Huge Start").Bytes());
  std::error_code failure;
  fs::resize_file(drive.Directory() / "HUGE.TRK", uintmax_t(1) << 31, failure);  // sparse
  if (failure) GTEST_SKIP() << "no 2 GiB file here: " << failure.message();
  DriveResult result = Session(drive, Menu(0) + "screen\nkey Enter\nscreen\nkey Space\nscreen\n");
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(Text(Dump(result, 0)[24], 32, 18), "HUGE      47483648");
  EXPECT_TRUE(ScreenHas(Dump(result, 1), " Soundtrack file is too large!"));
  std::vector<std::string> after = Dump(result, 2);
  EXPECT_TRUE(ScreenHas(after, "MusicTitle: Untitled"));
  EXPECT_FALSE(ScreenHas(after, "Huge Start"));
}

}  // namespace
}  // namespace editor::testing
