// File services against real host directories: names, safe replacement, error codes from
// real host failures.
#include "pc/dos_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "pc/tests/test_support.h"

namespace pc::test {
namespace {

// Gives each test its own scratch directory and a machine whose DOS file services work in it.
// Tests that need another process, or a machine that goes away midway, build a second Machine on
// the same directory.
class DosFilesTest : public ::testing::Test {
 protected:
  // In a child run by root: becomes the unprivileged user "nobody", who must still be able to
  // enter the scratch directory (its parent may be closed to others).
  std::function<bool()> BecomeUnprivileged = [this] {
    // The group is changed first, because after setuid the process no longer has the right to
    // change it. The access check uses the new identity.
    return setgid(65534) == 0 && setuid(65534) == 0 && access(scratch.Path().c_str(), X_OK) == 0;
  };
  // Declared before `machine`, which is built from its path; members are destroyed in reverse, so
  // the directory outlives the machine.
  ScratchDirectory scratch;
  Machine machine{ConfigFor(scratch.Path())};
  DosServices& dos = machine.dos;

  // Reads through the DOS call until it returns 0 bytes. The buffer is deliberately small: the 15
  // bytes of "header+patterns" take reads of 7, 7 and 1, so a short read has to be handled as well
  // as the end.
  std::string ReadAll(uint16_t handle) {
    std::string contents;
    char buffer[7];
    for (;;) {
      DosRequest request;
      request.function = pc::DosFunction::Read;
      request.bx = handle;
      request.cx = sizeof buffer;
      request.buffer = buffer;
      DosResult result = dos.Call(request);
      EXPECT_FALSE(result.carry);
      if (result.carry || result.ax == 0) return contents;
      contents.append(buffer, result.ax);
    }
  }
};

// The name is created in upper case and opened in lower case, and the directory must still hold
// one file under the name it was created with.
TEST_F(DosFilesTest, CreatedFileReadsBackThroughAnyCaseOfItsName) {
  DosResult created = Create(dos, "SONG.TRK");
  ASSERT_FALSE(created.carry);
  // AX returns the number of bytes taken; the second write has to continue where the first ended.
  EXPECT_EQ(Write(dos, created.ax, "header").ax, 6);
  EXPECT_EQ(Write(dos, created.ax, "+patterns").ax, 9);
  ASSERT_FALSE(Close(dos, created.ax).carry);

  DosResult opened = Open(dos, "song.trk");
  ASSERT_FALSE(opened.carry);
  EXPECT_EQ(ReadAll(opened.ax), "header+patterns");  // reads end short at the end of file
  EXPECT_FALSE(Close(dos, opened.ax).carry);
  EXPECT_EQ(HostNames(scratch.Path()), std::vector<std::string>{"SONG.TRK"});
  EXPECT_EQ(dos.OpenHandleCount(), 0);
}

TEST_F(DosFilesTest, CreateReplacesTheMatchingHostFileOnlyWhenClosed) {
  WriteHostFile(scratch / "song.trk", "old contents");
  DosResult created = Create(dos, "SONG.TRK");
  ASSERT_FALSE(created.carry);
  Write(dos, created.ax, "new");
  // New data stays out of the old file until Close, so a save that breaks off cannot damage it.
  EXPECT_EQ(ReadHostFile(scratch / "song.trk"), "old contents");  // still whole mid-save
  ASSERT_FALSE(Close(dos, created.ax).carry);
  EXPECT_EQ(ReadHostFile(scratch / "song.trk"), "new");
  // The host file keeps its own name; no second file and no temporary one is left.
  EXPECT_EQ(HostNames(scratch.Path()), std::vector<std::string>{"song.trk"});
}

// The inner machine is destroyed with its handle still open. That must discard the half-written
// data along with its temporary file, and must not complete the save.
TEST_F(DosFilesTest, UnclosedSaveLeavesTheOldFile) {
  WriteHostFile(scratch / "SONG.TRK", "old");
  {
    Machine other(ConfigFor(scratch.Path()));
    DosResult created = Create(other.dos, "SONG.TRK");
    ASSERT_FALSE(created.carry);
    Write(other.dos, created.ax, "half a song");
  }
  EXPECT_EQ(ReadHostFile(scratch / "SONG.TRK"), "old");
  EXPECT_EQ(HostNames(scratch.Path()), std::vector<std::string>{"SONG.TRK"});
}

// A save killed mid-way leaves its temporary file; the next save of that name removes it, but
// never one whose writer still runs.
TEST_F(DosFilesTest, ASaveRemovesTheLeftoversOfKilledSavesOfItsName) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  const std::string dead = ".SONG.TRK." + std::to_string(ended) + "-00000000.part";
  const std::string running = ".SONG.TRK." + std::to_string(getppid()) + "-00000000.part";
  const std::string otherName = ".OTHER.TRK." + std::to_string(ended) + "-00000000.part";
  for (const std::string& name : {dead, running, otherName}) WriteHostFile(scratch / name, "half");
  DosResult created = Create(dos, "SONG.TRK");
  ASSERT_FALSE(created.carry);
  ASSERT_FALSE(Close(dos, created.ax).carry);
  EXPECT_FALSE(std::filesystem::exists(scratch / dead));
  EXPECT_TRUE(std::filesystem::exists(scratch / running));
  EXPECT_TRUE(std::filesystem::exists(scratch / otherName));
  EXPECT_TRUE(std::filesystem::exists(scratch / "SONG.TRK"));
}

TEST_F(DosFilesTest, NamesThatLeaveTheDirectoryAreRefusedUnopened) {
  // A file of the same name one level up must never be reached.
  std::string parent = std::filesystem::path(scratch.Path()).parent_path().string();
  // The process number keeps test runs going on at the same time from sharing this file in the
  // common parent directory.
  std::string outside = "pc-test-outside-" + std::to_string(getpid()) + ".TRK";
  WriteHostFile(parent + "/" + outside, "keep");
  // The directory really exists, so a name like SUB/X.TRK is refused because of its separator and
  // not because the host could not find it.
  std::filesystem::create_directory(scratch / "SUB");
  const std::string names[] = {
      "..", ".", "", "../" + outside, "..\\" + outside, "SUB/X.TRK", "SUB\\X.TRK", "C:X.TRK",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE("name \"" + name + "\"");
    DosResult opened = Open(dos, name.c_str());
    EXPECT_TRUE(opened.carry);
    // Open and Create must agree on this code, also for the empty name and for a drive prefix.
    EXPECT_EQ(opened.ErrorCode(), kDosPathNotFound);
    DosResult created = Create(dos, name.c_str());
    EXPECT_TRUE(created.carry);
    EXPECT_EQ(created.ErrorCode(), kDosPathNotFound);
  }
  // Checks that neither Open nor Create changed the outside file; the next line checks that
  // nothing was made in SUB.
  EXPECT_EQ(ReadHostFile(parent + "/" + outside), "keep");
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "SUB"));
  EXPECT_EQ(dos.OpenHandleCount(), 0);
  std::filesystem::remove(parent + "/" + outside);
}

// Each case provokes a real failure on the host or a misuse of a handle and names the DOS code
// expected for it. The calls are stored as functions and run in table order, so a case acts on the
// state that earlier ones left.
TEST_F(DosFilesTest, HostFailuresMapToDosCodes) {
  WriteHostFile(scratch / "THERE.TRK", "x");
  std::filesystem::create_directory(scratch / "FOLDER.TRK");
  // A second machine is pointed at a directory that does not exist, which separates a missing path
  // from a missing file.
  Machine nowhere(ConfigFor(scratch / "no-such-directory"));
  struct Case {
    const char* what;
    std::function<DosResult()> call;
    uint16_t code;
  } cases[] = {
      {"open a missing file", [&] { return Open(dos, "MISSING.TRK"); }, kDosFileNotFound},
      {"open in a missing directory", [&] { return Open(nowhere.dos, "THERE.TRK"); },
       kDosPathNotFound},
      {"create in a missing directory", [&] { return Create(nowhere.dos, "NEW.TRK"); },
       kDosPathNotFound},
      {"open a directory", [&] { return Open(dos, "FOLDER.TRK"); }, kDosAccessDenied},
      {"open with a bad access code", [&] { return Open(dos, "THERE.TRK", 3); },
       kDosInvalidAccessCode},
      {"close a handle never opened", [&] { return Close(dos, 7); }, kDosInvalidHandle},
      {"write a handle beyond the table", [&] { return Write(dos, 20, "x"); }, kDosInvalidHandle},
      {"write a handle opened for reading",
       [&] { return Write(dos, Open(dos, "THERE.TRK").ax, "x"); }, kDosAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosResult result = c.call();
    EXPECT_TRUE(result.carry);
    EXPECT_EQ(result.ErrorCode(), c.code);
  }
  // The refused write must not have touched the file.
  EXPECT_EQ(ReadHostFile(scratch / "THERE.TRK"), "x");
}

// Fifteen handles beginning at 5 fill the numbers 5 to 19, which is why another test uses 20 as a
// handle beyond the table.
TEST_F(DosFilesTest, FifteenHandlesThenTooManyOpenFiles) {
  WriteHostFile(scratch / "A.TRK", "a");
  std::vector<uint16_t> handles;
  for (int i = 0; i < 15; ++i) {
    DosResult opened = Open(dos, "A.TRK");
    ASSERT_FALSE(opened.carry) << "open " << i;
    handles.push_back(opened.ax);
  }
  EXPECT_EQ(handles.front(), 5);  // 0..4 belong to the standard devices
  DosResult refused = Create(dos, "B.TRK");
  EXPECT_TRUE(refused.carry);
  EXPECT_EQ(refused.ErrorCode(), kDosTooManyOpenFiles);
  // The refusal has to come before anything is created on the host.
  EXPECT_FALSE(std::filesystem::exists(scratch / "B.TRK"));
  // A closed handle is free again, and stale afterwards.
  ASSERT_FALSE(Close(dos, handles[3]).carry);
  // Closing the same number twice must fail the second time instead of affecting another file.
  EXPECT_EQ(Close(dos, handles[3]).ErrorCode(), kDosInvalidHandle);
  // With the rest of the table full, the freed slot is the one available: handles[3], which is 8
  // if the numbers run on from 5.
  EXPECT_EQ(Open(dos, "A.TRK").ax, handles[3]);
}

TEST_F(DosFilesTest, FailedRenameIsAWriteFaultAndLeavesNoTemporaryFile) {
  DosResult created = Create(dos, "SONG.TRK");
  ASSERT_FALSE(created.carry);
  Write(dos, created.ax, "song");
  // Something takes the name before the save completes: a directory that is not empty.
  std::filesystem::create_directory(scratch / "SONG.TRK");
  WriteHostFile(scratch / "SONG.TRK/inside", "");
  // The rename happens in Close, so that is where the failure has to be reported.
  DosResult closed = Close(dos, created.ax);
  EXPECT_TRUE(closed.carry);
  EXPECT_EQ(closed.ErrorCode(), kDosWriteFault);
  // One name left means that the temporary file was removed after the failed rename.
  EXPECT_EQ(HostNames(scratch.Path()), std::vector<std::string>{"SONG.TRK"});
  EXPECT_TRUE(std::filesystem::is_directory(scratch / "SONG.TRK"));
}

TEST_F(DosFilesTest, FullDiskIsAShortWriteAndTheOldFileStays) {
  WriteHostFile(scratch / "SONG.TRK", "the old song");
  // Three times the 4096-byte limit set below, so the first write can be taken in part and the
  // second not at all.
  const std::string song(12288, 'S');
  // The limit applies to a whole process and, once the hard value is lowered, an unprivileged one
  // cannot raise it again. It is therefore set in a child.
  ChildRun run = InChild(
      [] {
        rlimit limit{4096, 4096};
        // Exceeding the limit raises SIGXFSZ, which kills the process by default. With the signal
        // ignored, the write fails with an error instead, much as on a full disk.
        return signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
      },
      [&] {
        Machine child(ConfigFor(scratch.Path()));
        DosResult created = Create(child.dos, "SONG.TRK");
        DosResult first = Write(child.dos, created.ax, song);
        DosResult second = Write(child.dos, created.ax, song);
        DosResult closed = Close(child.dos, created.ax);
        return std::vector<DosResult>{created, first, second, closed};
      });
  ASSERT_EQ(run.outcome, ChildRun::Outcome::kFinished) << run.fault;
  const std::vector<DosResult>& results = run.results;
  ASSERT_EQ(results.size(), 4u);
  EXPECT_FALSE(results[0].carry);
  EXPECT_FALSE(results[1].carry);  // DOS reports a full disk by the count alone
  // 4096 of the 12288 bytes fit, and the next write finds no room and reports 0. Neither sets
  // carry, so a caller must compare the count with what it asked for.
  EXPECT_EQ(results[1].ax, 4096);
  EXPECT_FALSE(results[2].carry);
  EXPECT_EQ(results[2].ax, 0);
  EXPECT_FALSE(results[3].carry);  // the short count has told the caller already
  // Close reports success, yet the incomplete data must not replace the old file.
  EXPECT_EQ(ReadHostFile(scratch / "SONG.TRK"), "the old song");
  EXPECT_EQ(HostNames(scratch.Path()), std::vector<std::string>{"SONG.TRK"});
}

TEST_F(DosFilesTest, ReadOnlyDirectoryRefusesSavesRecoverably) {
  WriteHostFile(scratch / "SONG.TRK", "the old song");
  // Kept as a function because it runs either directly or in an unprivileged child. It builds its
  // own machine, so the calls are made by the process whose permissions are being tested.
  auto attempt = [&] {
    Machine child(ConfigFor(scratch.Path()));
    DosResult fresh = Create(child.dos, "NEW.TRK");
    DosResult replace = Create(child.dos, "SONG.TRK");
    DosResult read = Open(child.dos, "SONG.TRK");
    return std::vector<DosResult>{fresh, replace, read};
  };
  std::vector<DosResult> results;
  // Done after the old file is written, because from here on the directory accepts no new names.
  chmod(scratch.Path().c_str(), 0555);
  if (geteuid() == 0) {
    // Root ignores permissions: the check runs as an unprivileged user.
    ChildRun run = InChild(BecomeUnprivileged, attempt);
    // The child could not change its identity or enter the directory, so there is nothing to judge
    // and the test is skipped, not failed.
    if (run.outcome == ChildRun::Outcome::kUnprepared)
      GTEST_SKIP() << "cannot become an unprivileged user here";
    ASSERT_EQ(run.outcome, ChildRun::Outcome::kFinished) << run.fault;
    results = run.results;
  } else {
    results = attempt();
  }
  ASSERT_EQ(results.size(), 3u);
  // 19, not 5: the guard treats 5 as fatal, which would end the program with the song unsaved.
  EXPECT_TRUE(results[0].carry);
  EXPECT_EQ(results[0].ErrorCode(), kDosWriteProtected);
  // Replacing fails as well, although the old file itself exists, since a save needs to create a
  // temporary file in the directory.
  EXPECT_TRUE(results[1].carry);
  EXPECT_EQ(results[1].ErrorCode(), kDosWriteProtected);
  // Reading needs no write permission, so loading from such a directory must keep working.
  EXPECT_FALSE(results[2].carry);
  EXPECT_EQ(ReadHostFile(scratch / "SONG.TRK"), "the old song");
  EXPECT_EQ(HostNames(scratch.Path()), std::vector<std::string>{"SONG.TRK"});
}

TEST_F(DosFilesTest, AnUnreadableFileIsARecoverableReadFault) {
  WriteHostFile(scratch / "LOCKED.TRK", "a song nobody may read");
  chmod((scratch / "LOCKED.TRK").c_str(), 0000);
  // The directory is opened to everyone so that the unprivileged child can enter it. The failure
  // then comes from the file's own mode.
  chmod(scratch.Path().c_str(), 0755);
  auto attempt = [&] {
    Machine child(ConfigFor(scratch.Path()));
    return std::vector<DosResult>{Open(child.dos, "LOCKED.TRK")};
  };
  std::vector<DosResult> results;
  // As above, root would read the file in spite of its mode, so the attempt is moved into an
  // unprivileged child.
  if (geteuid() == 0) {
    ChildRun run = InChild(BecomeUnprivileged, attempt);
    if (run.outcome == ChildRun::Outcome::kUnprepared)
      GTEST_SKIP() << "cannot become an unprivileged user here";
    ASSERT_EQ(run.outcome, ChildRun::Outcome::kFinished) << run.fault;
    results = run.results;
  } else {
    results = attempt();
  }
  ASSERT_EQ(results.size(), 1u);
  // 30, not 5: the load dialog lists the file, and 5 would end the program.
  EXPECT_TRUE(results[0].carry);
  // A missing file gives a different code, so this one also shows that the file was found and then
  // could not be read.
  EXPECT_EQ(results[0].ErrorCode(), kDosReadFault);
}

// A save writes through links as the command-line tools do: the link stays a link, relative or
// absolute, into another directory too, and the file it leads to holds the save.
TEST_F(DosFilesTest, SavesWriteThroughSymbolicLinks) {
  std::filesystem::create_directories(scratch / "elsewhere");
  WriteHostFile(scratch / "REAL.TRK", "old");
  WriteHostFile(scratch / "elsewhere/real.trk", "old");
  std::filesystem::create_symlink("REAL.TRK", scratch / "REL.TRK");
  std::filesystem::create_symlink(scratch / "REAL.TRK", scratch / "ABS.TRK");
  std::filesystem::create_symlink("elsewhere/real.trk", scratch / "AWAY.TRK");
  const std::string longName(250, 'n');
  std::filesystem::create_symlink(longName, scratch / "LONG.TRK");
  struct Case {
    const char* name;
    std::string lands;
  } cases[] = {
      {"REL.TRK", "REAL.TRK"},
      {"ABS.TRK", "REAL.TRK"},
      {"AWAY.TRK", "elsewhere/real.trk"},
      {"LONG.TRK", longName},  // a name whose temporary name would pass the limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosResult created = Create(dos, c.name);
    ASSERT_FALSE(created.carry) << created.ErrorCode();
    Write(dos, created.ax, std::string("saved as ") + c.name);
    ASSERT_FALSE(Close(dos, created.ax).carry);
    EXPECT_TRUE(std::filesystem::is_symlink(scratch / c.name));
    EXPECT_EQ(ReadHostFile(scratch / c.lands), std::string("saved as ") + c.name);
  }
  EXPECT_EQ(HostNames(scratch / "elsewhere"), std::vector<std::string>{"real.trk"});
  EXPECT_EQ(HostNames(scratch.Path()),
            (std::vector<std::string>{"ABS.TRK", "AWAY.TRK", "LONG.TRK", "REAL.TRK", "REL.TRK",
                                      "elsewhere", longName}));
}

// A hard link is a name of its own: the save gives it the new file, the other name keeps the
// old contents.
TEST_F(DosFilesTest, ASaveToAHardLinkLeavesTheOtherNameAsItWas) {
  WriteHostFile(scratch / "FIRST.TRK", "old");
  std::filesystem::create_hard_link(scratch / "FIRST.TRK", scratch / "SECOND.TRK");
  DosResult created = Create(dos, "SECOND.TRK");
  ASSERT_FALSE(created.carry);
  Write(dos, created.ax, "new");
  ASSERT_FALSE(Close(dos, created.ax).carry);
  EXPECT_EQ(ReadHostFile(scratch / "SECOND.TRK"), "new");
  EXPECT_EQ(ReadHostFile(scratch / "FIRST.TRK"), "old");
}

// The program's directory may lie deep: a save whose file fits within the path limit is made,
// however little room its temporary name would have left.
TEST_F(DosFilesTest, ASaveInADirectoryNearThePathLimit) {
  std::string directory = scratch.Path();
  const size_t wanted = PATH_MAX - 1 - 1 - std::string("SONG.TRK").size() - 4;
  while (directory.size() + 1 < wanted) {
    directory += "/" + std::string(std::min<size_t>(200, wanted - directory.size() - 1), 'd');
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  }
  Machine deep(ConfigFor(directory));
  DosResult created = Create(deep.dos, "SONG.TRK");
  ASSERT_FALSE(created.carry) << created.ErrorCode();
  Write(deep.dos, created.ax, "deep");
  ASSERT_FALSE(Close(deep.dos, created.ax).carry);
  EXPECT_EQ(ReadHostFile(directory + "/SONG.TRK"), "deep");
}

// What is not a regular file is never replaced: a directory of the name (the disk error the
// program can come back from, as for a read-only file), a link to a device.
TEST_F(DosFilesTest, ADirectoryOrADeviceOfTheNameIsNotReplaced) {
  std::filesystem::create_directory(scratch / "FOLDER.TRK");
  std::filesystem::create_symlink("/dev/null", scratch / "NULL.TRK");
  struct Case {
    const char* name;
    uint16_t code;
  } cases[] = {{"FOLDER.TRK", kDosWriteProtected}, {"NULL.TRK", kDosWriteFault}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosResult created = Create(dos, c.name);
    EXPECT_TRUE(created.carry);
    EXPECT_EQ(created.ErrorCode(), c.code);
  }
  EXPECT_TRUE(std::filesystem::is_directory(scratch / "FOLDER.TRK"));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch / "NULL.TRK"));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_EQ(HostNames(scratch.Path()), (std::vector<std::string>{"FOLDER.TRK", "NULL.TRK"}));
}

// At start-up the editor clears its directory of what killed saves of any name left.
TEST_F(DosFilesTest, RemoveDeadSavesClearsTheDirectoryOfKilledSaves) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  const std::string dead = ".SONG.TRK." + std::to_string(ended) + "-00000000.part";
  const std::string otherDead = ".OTHER.TRK." + std::to_string(ended) + "-0000abcd.part";
  const std::string running = ".SONG.TRK." + std::to_string(getppid()) + "-00000000.part";
  for (const std::string& name : {dead, otherDead, running}) WriteHostFile(scratch / name, "x");
  WriteHostFile(scratch / "SONG.TRK", "song");
  RemoveDeadSaves(scratch.Path());
  EXPECT_EQ(HostNames(scratch.Path()), (std::vector<std::string>{running, "SONG.TRK"}));
}

}  // namespace
}  // namespace pc::test
