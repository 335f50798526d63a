// The launcher: the setup's batch file, or the editor alone; and the installed layout.
#include "cli/launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace cli {
namespace {

namespace fs = std::filesystem;

// The empty line between MEGAEM and EMUSET yields no command, so five lines give four commands and
// NOTEWR stands at index 3. Its arguments are split at the blanks and keep their slashes.
TEST(BatchFile, LinesLoseTheirEchoMarkAndLineEnds) {
  std::vector<BatchCommand> commands =
      ParseBatchFile("@INTRO\r\n@MEGAEM\r\n\r\n@EMUSET\r\n@NOTEWR /MIDI330 /GM\r\n");
  // An assertion, not an expectation: the lines below index up to commands[3] and must not run on
  // a shorter list.
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[0].program, "INTRO");
  EXPECT_TRUE(commands[0].arguments.empty());
  EXPECT_EQ(commands[3].program, "NOTEWR");
  EXPECT_EQ(commands[3].arguments, (std::vector<std::string>{"/MIDI330", "/GM"}));
}

TEST(BatchFile, ProgramNamesAreMatchedWithoutRegardToCase) {
  // Nothing is created under /opt/nw. The extension is dropped before matching, and the result
  // takes the installed file's own case: lower for notewr, upper for INTRO and MEGAEM. A program
  // that is not known gives an empty path.
  InstallLayout layout{"/opt/nw"};
  EXPECT_EQ(HostProgramFor(layout, "NOTEWR"), "/opt/nw/lib/notewright/notewr");
  EXPECT_EQ(HostProgramFor(layout, "notewr.exe"), "/opt/nw/lib/notewright/notewr");
  EXPECT_EQ(HostProgramFor(layout, "Intro"), "/opt/nw/lib/notewright/INTRO");
  EXPECT_EQ(HostProgramFor(layout, "megaem.com"), "/opt/nw/lib/notewright/MEGAEM");
  EXPECT_EQ(HostProgramFor(layout, "FORMAT"), "");
}

// A prefix whose programs write their name and arguments to a log, so that a test sees what
// the launcher ran, in which order, with which environment.
class LauncherRun : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart; the removal below clears
    // what an earlier process with the same id may have left.
    root_ = fs::temp_directory_path() / ("nw-launch-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "prefix/bin");
    fs::create_directories(root_ / "prefix/lib/notewright");
    fs::create_directories(root_ / "work");
    for (const char* program : {"lib/notewright/notewr", "lib/notewright/INTRO",
                                "lib/notewright/MEGAEM", "lib/notewright/EMUSET"}) {
      fs::path path = root_ / "prefix" / program;
      // The temporary stream closes at the end of this statement, so the script is complete on
      // disk before anything runs it. Each script appends to the one log, which therefore shows
      // the order of the runs.
      std::ofstream(path)
          << "#!/bin/sh\necho \"$(basename \"$0\") $* SOUND=$SOUND BLASTER=$BLASTER\" >> "
          << (root_ / "log").string() << "\n";
      fs::permissions(path, fs::perms::owner_all);
    }
    previous_ = fs::current_path();
    fs::current_path(root_ / "work");
    // Values from the environment the tests were started in would otherwise replace the defaults
    // that the log is compared with.
    unsetenv("SOUND");
    unsetenv("BLASTER");
  }
  void TearDown() override {
    // Leave the directory before deleting it: the working directory belongs to the whole process,
    // and the next SetUp could not read one that no longer exists.
    fs::current_path(previous_);
    fs::remove_all(root_);
  }
  std::string Log() {
    std::stringstream text;
    // If no program ran there is no log file; the unopened stream then adds no characters and the
    // result is an empty string, which the refusal test relies on.
    text << std::ifstream(root_ / "log").rdbuf();
    return text.str();
  }
  InstallLayout Layout() { return InstallLayout{(root_ / "prefix").string()}; }

  fs::path root_, previous_;
};

TEST_F(LauncherRun, CarriesOutTheBatchFileInOrder) {
  // The name is in capitals here and in small letters in the other tests; the launcher has to find
  // both.
  std::ofstream(root_ / "work" / "NOTEWRIT.BAT")
      << "@INTRO\r\n@MEGAEM\r\n@EMUSET\r\n@NOTEWR /MIDI320 /GM\r\n";
  EXPECT_EQ(RunLauncher(Layout(), {}), 0);
  std::string card = Layout().Awe32Directory();
  // Two blanks follow a name without arguments, because the script prints an empty $* between two
  // blanks.
  EXPECT_EQ(Log(), "INTRO  SOUND=" + card + " BLASTER=A220 I5 D1 H5 P330 T6\n" +
                       "MEGAEM  SOUND=" + card + " BLASTER=A220 I5 D1 H5 P330 T6\n" +
                       "EMUSET  SOUND=" + card + " BLASTER=A220 I5 D1 H5 P330 T6\n" +
                       "notewr /MIDI320 /GM SOUND=" + card + " BLASTER=A220 I5 D1 H5 P330 T6\n");
}

// A batch file's name on something that is no file is said, and nothing is started: not read
// as an empty batch (a directory) nor waited on for a writer (a FIFO).
TEST_F(LauncherRun, ABatchFileThatIsNoFileIsRefusedWithTheReason) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"directory", [](const fs::path& p) { fs::create_directory(p); }, "it is a directory"},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "it is a FIFO, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path batch = root_ / "work" / "notewrit.bat";
    // An ASSERT inside one of these lambdas leaves only the lambda, not the test.
    c.make(batch);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunLauncher(Layout(), {}), 1);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("notewrit.bat: "), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_EQ(Log(), "");
    // Both cases use the same name, and mkfifo fails on one that exists.
    fs::remove(batch);
  }
}

TEST_F(LauncherRun, KeepsTheUsersSoundAndBlaster) {
  setenv("SOUND", "/somewhere", 1);
  setenv("BLASTER", "A240 P300", 1);
  std::ofstream(root_ / "work" / "notewrit.bat") << "@INTRO\r\n@NOTEWR\r\n";
  EXPECT_EQ(RunLauncher(Layout(), {}), 0);
  EXPECT_EQ(
      Log(),
      "INTRO  SOUND=/somewhere BLASTER=A240 P300\nnotewr  SOUND=/somewhere BLASTER=A240 P300\n");
  unsetenv("SOUND");
  unsetenv("BLASTER");
}

// A soundtrack on the command line: the editor, started directly or through the batch file,
// runs in the soundtrack's directory with its DOS name in NOTEWRIGHT_SONG; without one, a name
// inherited from an editor's DOS shell is dropped.
TEST_F(LauncherRun, SoundtrackGoesToTheEditorByItsDirectoryAndName) {
  fs::create_directories(root_ / "songs");
  std::ofstream(root_ / "songs" / "tune.trk") << "x";
  fs::path editor = root_ / "prefix/lib/notewright/notewr";
  // ${NOTEWRIGHT_SONG-unset} prints "unset" only if the variable is absent; one that is set but
  // empty would print nothing, so the log tells the two apart.
  std::ofstream(editor, std::ios::trunc)
      << "#!/bin/sh\necho \"$(pwd) ${NOTEWRIGHT_SONG-unset} $*\" >> " << (root_ / "log").string()
      << "\n";
  fs::permissions(editor, fs::perms::owner_all);

  StartupSong song;
  std::string error;
  ASSERT_TRUE(PrepareStartupSong("../songs/tune.trk", song, error)) << error;
  EXPECT_EQ(song.dosBase, "TUNE");
  std::ofstream(root_ / "work" / "notewrit.bat") << "@NOTEWR /GM\r\n";
  EXPECT_EQ(RunLauncher(Layout(), {}, &song), 0);
  // The batch file is in work, so the second run must start there whatever directory the first one
  // left the process in.
  fs::current_path(root_ / "work");
  setenv("NOTEWRIGHT_SONG", "TUNE", 1);
  EXPECT_EQ(RunLauncher(Layout(), {}), 0);
  unsetenv("NOTEWRIGHT_SONG");
  EXPECT_EQ(Log(), fs::canonical(root_ / "songs").string() + " TUNE /GM\n" +
                       fs::canonical(root_ / "work").string() + " unset /GM\n");
}

TEST_F(LauncherRun, SoundtracksTheEditorCannotOpenAreRefused) {
  fs::create_directories(root_ / "work" / "dir.trk");
  // "long-name" has nine characters where a DOS name allows eight, and song.mid has another
  // extension. The last two names differ only in case, so they are one name to DOS.
  for (const char* name : {"long-name.trk", "song.mid", "MIXED.trk", "mixed.trk"}) {
    std::ofstream(root_ / "work" / name) << "x";
  }
  struct Case {
    const char* path;
    const char* message;
  } cases[] = {
      {"missing.trk", "No such file"},
      {"dir.trk", "it is a directory"},
      {"long-name.trk", "DOS names"},
      {"song.mid", "DOS names"},
      {"mixed.trk", "MIXED.trk, which the editor would load instead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    StartupSong song;
    std::string error;
    EXPECT_FALSE(PrepareStartupSong(c.path, song, error));
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // The other half of the MIXED pair: the same two files are present, but this is the one the
  // editor would load, so it is accepted.
  StartupSong song;
  std::string error;
  EXPECT_TRUE(PrepareStartupSong("MIXED.trk", song, error)) << error;
}

}  // namespace
}  // namespace cli
