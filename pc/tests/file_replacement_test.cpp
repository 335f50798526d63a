// The one writer that replaces a file whole, against real host directories: links of every kind,
// names at the length limit, directories near the path limit, what it refuses, what it leaves.
#include "pc/os/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/tests/test_support.h"

namespace pc::test {
namespace {

namespace fs = std::filesystem;

// Every temporary file anywhere under `directory`.
std::vector<std::string> Temporaries(const std::string& directory) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (TemporaryNameWriter(name, NAME_MAX) > 0) found.push_back(name);
  }
  return found;
}

int Replace(const std::string& path, const std::string& contents) {
  FileReplacement replacement;
  if (int failure = replacement.Begin(path)) return failure;
  EXPECT_EQ(write(replacement.Descriptor(), contents.data(), contents.size()),
            ssize_t(contents.size()));
  return replacement.Commit(true);
}

// A process id that no process has any more.
int EndedProcess() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return int(child);
}

struct LinkCase {
  const char* what;
  std::string written;  // the path given, relative to the scratch directory
  std::string lands;    // the file that must hold the new contents
  std::vector<std::string> links;
};

// Through a link of any kind the file it leads to is replaced, and every link stays a link.
TEST(FileReplacement, WritesThroughSymbolicLinksAndTheyStayLinks) {
  const std::vector<LinkCase> cases = {
      {"a plain name", "song.trk", "song.trk", {}},
      {"a relative link", "rel.trk", "song.trk", {"rel.trk"}},
      {"an absolute link", "abs.trk", "song.trk", {"abs.trk"}},
      {"a link into another directory", "other.trk", "sub/real.trk", {"other.trk"}},
      {"a link to a link", "chain.trk", "song.trk", {"chain.trk", "rel.trk"}},
      {"a link to a file not yet there", "fresh.trk", "sub/new.trk", {"fresh.trk"}},
      {"a relative link inside a linked directory",
       "dirlink/inner.trk",
       "sub/real.trk",
       {"dirlink", "sub/inner.trk"}},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory scratch;
    fs::create_directories(scratch / "sub");
    WriteHostFile(scratch / "song.trk", "old");
    WriteHostFile(scratch / "sub/real.trk", "old");
    fs::create_symlink("song.trk", scratch / "rel.trk");
    fs::create_symlink(scratch / "song.trk", scratch / "abs.trk");
    fs::create_symlink("sub/real.trk", scratch / "other.trk");
    fs::create_symlink("rel.trk", scratch / "chain.trk");
    fs::create_symlink("sub/new.trk", scratch / "fresh.trk");
    fs::create_symlink("sub", scratch / "dirlink");
    fs::create_symlink("real.trk", scratch / "sub/inner.trk");

    ASSERT_EQ(Replace(scratch / c.written, "new"), 0);
    EXPECT_EQ(ReadHostFile(scratch / c.lands), "new");
    for (const std::string& link : c.links) EXPECT_TRUE(fs::is_symlink(scratch / link)) << link;
    EXPECT_TRUE(Temporaries(scratch.Path()).empty());
  }
}

// A hard link is a name of its own: the name written gets the new file, the other keeps the old.
TEST(FileReplacement, AHardLinkedNameGetsANewFileAndTheOtherNameKeepsTheOld) {
  ScratchDirectory scratch;
  WriteHostFile(scratch / "song.trk", "old");
  fs::create_hard_link(scratch / "song.trk", scratch / "hard.trk");
  ASSERT_EQ(Replace(scratch / "hard.trk", "new"), 0);
  EXPECT_EQ(ReadHostFile(scratch / "hard.trk"), "new");
  EXPECT_EQ(ReadHostFile(scratch / "song.trk"), "old");
  EXPECT_EQ(fs::hard_link_count(scratch / "song.trk"), 1u);
  EXPECT_EQ(fs::hard_link_count(scratch / "hard.trk"), 1u);
}

// Names up to the limit keep every character; the temporary name stays within the limit, and the
// leftovers of a killed writer of such a name are found again by the next.
TEST(FileReplacement, NamesUpToTheLimitAreWrittenWholeAndTheirLeftoversFound) {
  std::string accented;
  for (int i = 0; i < 127; ++i) accented += "\xC3\xA9";  // 254 bytes of "é"
  std::vector<std::string> names = {std::string(200, 'a'),
                                    std::string(229, 'b'),
                                    std::string(230, 'c'),
                                    std::string(236, 'd'),
                                    std::string(250, 'e'),
                                    std::string(NAME_MAX, 'f'),
                                    accented};
  const int ended = EndedProcess();
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    ScratchDirectory scratch;
    const std::string dead = TemporaryNameFor(name, ended, 0x0badf00d, NAME_MAX);
    const std::string running = TemporaryNameFor(name, int(getppid()), 0x0badf00d, NAME_MAX);
    EXPECT_LE(dead.size(), size_t(NAME_MAX));
    EXPECT_EQ(TemporaryNameWriter(dead, NAME_MAX, name), ended);
    WriteHostFile(scratch / dead, "half");
    WriteHostFile(scratch / running, "half");

    FileReplacement replacement;
    ASSERT_EQ(replacement.Begin(scratch / name), 0);
    const std::string temporary = fs::path(replacement.Temporary()).filename().string();
    EXPECT_LE(temporary.size(), size_t(NAME_MAX));
    // The temporary name holds the name's beginning, cut before a whole character.
    const std::string stem = temporary.substr(1, temporary.rfind('.', temporary.size() - 15) - 1);
    EXPECT_EQ(name.compare(0, stem.size(), stem), 0);
    if (stem.size() < name.size()) EXPECT_NE(uint8_t(name[stem.size()]) & 0xC0, 0x80);
    ASSERT_EQ(write(replacement.Descriptor(), "new", 3), 3);
    ASSERT_EQ(replacement.Commit(true), 0);
    EXPECT_EQ(ReadHostFile(scratch / name), "new");
    EXPECT_FALSE(fs::exists(scratch / dead));
    EXPECT_TRUE(fs::exists(scratch / running));
  }
}

// Relative to the target's directory: a path the target fits in is never too long for the
// temporary file, however close the target's own path comes to the limit.
TEST(FileReplacement, ADirectoryNearThePathLimitTakesTheTemporaryFileToo) {
  ScratchDirectory scratch;
  const std::string name = "song.trk";
  std::string directory = scratch.Path();
  const size_t wanted = PATH_MAX - 1 - 1 - name.size() - 4;  // the target's path: 4090 bytes
  while (directory.size() < wanted) {
    size_t part = std::min<size_t>(200, wanted - directory.size() - 1);
    if (part == 0) break;
    directory += "/" + std::string(part, 'd');
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0) << directory.size();
  }
  const std::string target = directory + "/" + name;
  ASSERT_LT(target.size(), size_t(PATH_MAX));
  ASSERT_EQ(Replace(target, "new"), 0);
  EXPECT_EQ(ReadHostFile(target), "new");
  EXPECT_EQ(Replace(target, "newer"), 0);
  EXPECT_EQ(ReadHostFile(target), "newer");
  EXPECT_TRUE(Temporaries(scratch.Path()).empty());
}

// Only a regular file is replaced: never a directory, a device (as root /dev/null itself could
// be), a FIFO; a loop of links and a missing directory are the host's errors.
TEST(FileReplacement, RefusesWhatIsNotARegularFile) {
  ScratchDirectory scratch;
  fs::create_directories(scratch / "folder");
  fs::create_symlink("/dev/null", scratch / "null.trk");
  ASSERT_EQ(mkfifo((scratch / "fifo.trk").c_str(), 0600), 0);
  fs::create_symlink("loop-b", scratch / "loop-a");
  fs::create_symlink("loop-a", scratch / "loop-b");
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {scratch / "folder", EISDIR},   {scratch / "folder/", EISDIR},
      {scratch / "null.trk", EINVAL}, {scratch / "fifo.trk", EINVAL},
      {scratch / "loop-a", ELOOP},    {scratch / "missing/song.trk", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FileReplacement replacement;
    EXPECT_EQ(replacement.Begin(c.path), c.error);
    EXPECT_FALSE(replacement.Active());
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_symlink(scratch / "null.trk"));
  EXPECT_TRUE(Temporaries(scratch.Path()).empty());
}

TEST(FileReplacement, AnAbandonedReplacementLeavesTheFileAsItWas) {
  ScratchDirectory scratch;
  WriteHostFile(scratch / "song.trk", "old");
  {
    FileReplacement dropped;
    ASSERT_EQ(dropped.Begin(scratch / "song.trk"), 0);
    ASSERT_EQ(write(dropped.Descriptor(), "half", 4), 4);
  }
  FileReplacement abandoned;
  ASSERT_EQ(abandoned.Begin(scratch / "song.trk"), 0);
  abandoned.Abandon();
  EXPECT_EQ(ReadHostFile(scratch / "song.trk"), "old");
  EXPECT_EQ(HostNames(scratch.Path()), std::vector<std::string>{"song.trk"});
}

// The new file has the old one's permissions, whatever the umask; a new name gets the mode asked
// for.
TEST(FileReplacement, KeepsTheReplacedFilesPermissions) {
  ScratchDirectory scratch;
  WriteHostFile(scratch / "song.trk", "old");
  ASSERT_EQ(chmod((scratch / "song.trk").c_str(), 0640), 0);
  ASSERT_EQ(Replace(scratch / "song.trk", "new"), 0);
  struct stat info {};
  ASSERT_EQ(stat((scratch / "song.trk").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  FileReplacement fresh;
  ASSERT_EQ(fresh.Begin(scratch / "state.journal", 0600), 0);
  ASSERT_EQ(fresh.Commit(true), 0);
  ASSERT_EQ(stat((scratch / "state.journal").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A whole directory cleared at once (the editor's start-up): the temporary files of ended
// writers go, of any name; a running writer's and names that only look alike stay.
TEST(FileReplacement, RemoveDeadTemporariesTakesOnlyEndedWritersFiles) {
  ScratchDirectory scratch;
  const int ended = EndedProcess();
  const std::string id = std::to_string(ended);
  const std::vector<std::string> gone = {
      TemporaryNameFor("SONG.TRK", ended, 1, NAME_MAX),
      TemporaryNameFor(std::string(250, 'x') + ".mid", ended, 2, NAME_MAX),
      ".a.b-c." + id + "-0badf00d.part",
  };
  const std::vector<std::string> kept = {
      TemporaryNameFor("SONG.TRK", int(getppid()), 3, NAME_MAX),
      "SONG.TRK",
      "SONG.TRK." + id + "-0badf00d.part",       // no leading dot
      ".SONG.TRK." + id + "-0badf00.part",       // seven digits
      ".SONG.TRK." + id + "-0BADF00D.part",      // upper case
      ".SONG.TRK.-0badf00d.part",                // no process
      ".SONG.TRK.99999999999-0badf00d.part",     // no such process id
      ".SONG.TRK." + id + "-0badf00d.part.old",  // another end
  };
  for (const std::string& name : gone) WriteHostFile(scratch / name, "half");
  for (const std::string& name : kept) WriteHostFile(scratch / name, "keep");
  fs::create_directories(scratch / TemporaryNameFor("DIR", ended, 4, NAME_MAX));

  RemoveDeadTemporaries(scratch.Path());
  for (const std::string& name : gone) EXPECT_FALSE(fs::exists(scratch / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(scratch / name)) << name;
  EXPECT_TRUE(fs::is_directory(scratch / TemporaryNameFor("DIR", ended, 4, NAME_MAX)));
}

}  // namespace
}  // namespace pc::test
