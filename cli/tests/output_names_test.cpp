// Output names the tools meet on a real disk: names up to the file system's limit, links into
// other directories, hard links. Each output is whole under its own name, nothing temporary is
// left, and what a killed run left beside a long name is found again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/os/file_replacement.h"
#include "test_song.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Hidden(const ScratchDir& dir) {
  std::vector<std::string> hidden;
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
    std::string name = entry.path().filename().string();
    if (name[0] == '.') hidden.push_back(name);
  }
  return hidden;
}

struct ToolCase {
  const char* tool;
  const char* extension;
  const char* magic;
};
const ToolCase kTools[] = {{"export", ".mid", "MThd"}, {"render", ".wav", "RIFF"}};

// Names of 236 characters and more failed: the temporary name is longer than the output's.
TEST(OutputNames, NamesUpToTheLimitAreWrittenWhole) {
  ScratchDir dir;
  WriteFile(dir / "song.trk", ShortSong().Bytes());
  for (const ToolCase& tool : kTools) {
    for (size_t length : {235u, 236u, 250u, 255u}) {
      SCOPED_TRACE(std::string(tool.tool) + " " + std::to_string(length));
      const std::string name =
          std::string(length - std::string(tool.extension).size(), 'o') + tool.extension;
      ToolRun run = RunNotewright({tool.tool, "song.trk", name}, dir.Path());
      ASSERT_EQ(run.status, 0) << run.err;
      std::vector<uint8_t> bytes = ReadFile(dir / name);
      ASSERT_GE(bytes.size(), 4u);
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), tool.magic);
      EXPECT_TRUE(Hidden(dir).empty());
      fs::remove(dir / name);
    }
  }
}

// A link into another directory to a 250-character name: the link stays, the file it names
// holds the output; a run killed there left its temporary file, which the next run removes.
TEST(OutputNames, ALinkToALongNameElsewhereIsWrittenThroughAndItsLeftoversGo) {
  ScratchDir dir;
  WriteFile(dir / "song.trk", ShortSong().Bytes());
  fs::create_directories(dir / "far");
  for (const ToolCase& tool : kTools) {
    SCOPED_TRACE(tool.tool);
    const std::string name = std::string(246, 'l') + tool.extension;
    const std::string link = std::string("out") + tool.extension;
    fs::create_symlink("far/" + name, dir / link);
    // What a run of the same output killed outright leaves: a process id no process has.
    pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string leftover = pc::TemporaryNameFor(name, int(ended), 0x0badf00d, NAME_MAX);
    WriteFile(dir / "far" / leftover, {'x'});

    ToolRun run = RunNotewright({tool.tool, "song.trk", link}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir / link));
    std::vector<uint8_t> bytes = ReadFile(dir / "far" / name);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), tool.magic);
    EXPECT_TRUE(Hidden(dir).empty());
  }
}

// A hard-linked output is a name of its own: the tool gives it a new file, with the old file's
// permissions, and the file's other name keeps what it held.
TEST(OutputNames, AHardLinkedOutputGetsANewFileAndTheOtherNameStays) {
  ScratchDir dir;
  WriteFile(dir / "song.trk", ShortSong().Bytes());
  WriteFile(dir / "first.mid", {'o', 'l', 'd'});
  fs::create_hard_link(dir / "first.mid", dir / "second.mid");
  ASSERT_EQ(chmod((dir / "second.mid").c_str(), 0640), 0);
  ToolRun run = RunNotewright({"export", "song.trk", "second.mid"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "first.mid"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  std::vector<uint8_t> bytes = ReadFile(dir / "second.mid");
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MThd");
  struct stat info {};
  ASSERT_EQ(stat((dir / "second.mid").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace cli::testing
