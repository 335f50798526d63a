// What a real system throws at the tools: inputs that are not soundtracks, outputs that are not
// plain files, signals at any moment. Each case with its exit status, the input's bytes as they
// were, and no temporary file left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "test_song.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

bool HasTemporaryFile(const fs::path& directory) {
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) return true;
  }
  return false;
}

class EdgesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    song_ = ShortSong().Bytes();
    WriteFile(dir_ / "good.trk", song_);
  }
  ScratchDir dir_;
  std::vector<uint8_t> song_;
};

TEST_F(EdgesTest, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
  WriteFile(dir_ / "empty.trk", {});
  fs::create_directories(dir_ / "folder.trk");
  ASSERT_EQ(mkfifo((dir_ / "fifo.trk").c_str(), 0600), 0);
  WriteFile(dir_ / "huge.trk", {});
  fs::resize_file(dir_ / "huge.trk", 2u << 20);  // sparse: 2 MiB of nothing
  fs::create_symlink("loop-b", dir_ / "loop-a");
  fs::create_symlink("loop-a", dir_ / "loop-b");
  fs::create_symlink("good.trk", dir_ / "link.trk");
  std::vector<uint8_t> truncated(song_.begin(), song_.end() - 3);
  WriteFile(dir_ / "cut.trk", truncated);
  struct Case {
    std::string input;
    int status;
    std::string message;
  } cases[] = {
      {"good.trk", 0, ""},
      {"link.trk", 0, ""},
      {"empty.trk", 1, "Not a soundtrack file!"},
      {"folder.trk", 1, "cannot read folder.trk: it is a directory"},
      {"fifo.trk", 1, "cannot read fifo.trk: it is a FIFO, not a regular file"},
      {"/dev/zero", 1, "cannot read /dev/zero: it is a device, not a regular file"},
      {"huge.trk", 1, "cannot read huge.trk: it is too large (2097152 bytes"},
      {"loop-a", 1, "cannot read loop-a: Too many levels of symbolic links"},
      {"cut.trk", 1, "cut.trk: Soundtrack file is damaged! (it ends inside pattern 0 of 1)"},
  };
  for (const Case& c : cases) {
    for (const char* tool : {"info", "play", "export", "render"}) {
      SCOPED_TRACE(std::string(tool) + " " + c.input);
      std::vector<std::string> arguments = {tool, c.input};
      if (std::string(tool) == "export") arguments.push_back("out.mid");
      if (std::string(tool) == "render") arguments.push_back("out.wav");
      if (std::string(tool) == "play") {
        if (c.status == 0) continue;  // played elsewhere; here only the refusals
      }
      ToolRun run = RunNotewright(arguments, dir_.Path(), {"NOTEWRIGHT_MIDI_OUT=none"});
      EXPECT_EQ(run.status, c.status) << run.err;
      if (!c.message.empty()) {
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      }
      EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
      EXPECT_FALSE(HasTemporaryFile(dir_.Path()));
      fs::remove(dir_ / "out.mid");
      fs::remove(dir_ / "out.wav");
    }
  }
  if (geteuid() != 0) {
    WriteFile(dir_ / "locked.trk", song_);
    fs::permissions(dir_ / "locked.trk", fs::perms::none);
    ToolRun run = RunNotewright({"info", "locked.trk"}, dir_.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot read locked.trk: Permission denied"), std::string::npos);
  }
  EXPECT_EQ(ReadFile(dir_ / "good.trk"), song_);
}

TEST_F(EdgesTest, OutputsAreCheckedThenWrittenThroughOrDirectly) {
  fs::create_directories(dir_ / "sub");
  fs::create_hard_link(dir_ / "good.trk", dir_ / "hard.trk");
  fs::create_symlink("good.trk", dir_ / "song-link.trk");
  fs::create_symlink("sub/target.mid", dir_ / "link.mid");
  WriteFile(dir_ / "sub" / "target.mid", {'o', 'l', 'd'});
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  struct Case {
    std::string output;
    int status;
    std::string message;
  } cases[] = {
      {"good.trk", 2, "cannot write good.trk: it is the soundtrack being read"},
      {"hard.trk", 2, "cannot write hard.trk: it is the soundtrack being read"},
      {"song-link.trk", 2, "it is the soundtrack being read"},
      {"sub/../good.trk", 2, "it is the soundtrack being read"},
      {"sub", 1, "cannot write sub: it is a directory"},
      {"/dev/null", 0, ""},
      {"link.mid", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    ToolRun run = RunNotewright({"export", "good.trk", c.output}, dir_.Path());
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.message.empty()) {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadFile(dir_ / "good.trk"), song_);
    EXPECT_FALSE(HasTemporaryFile(dir_.Path()));
  }
  // The link still is one, and its target holds the file.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.mid"));
  std::vector<uint8_t> midi = ReadFile(dir_ / "sub" / "target.mid");
  ASSERT_GE(midi.size(), 4u);
  EXPECT_EQ(std::string(midi.begin(), midi.begin() + 4), "MThd");

  // A FIFO and standard output are written to as they are. The reader is waited for, so its
  // copy is whole when it is compared.
  const std::string fifo = "cd '" + dir_.Path().string() +
                           "' && { cat pipe > from-pipe.mid & reader=$!; '" + NOTEWRIGHT_BINARY +
                           "' export good.trk pipe; status=$?; wait $reader && exit $status; }";
  EXPECT_EQ(std::system(fifo.c_str()), 0);
  EXPECT_EQ(ReadFile(dir_ / "from-pipe.mid"), midi);
  const std::string out = "cd '" + dir_.Path().string() + "' && '" + NOTEWRIGHT_BINARY +
                          "' export good.trk /dev/stdout | cat > from-stdout.mid";
  EXPECT_EQ(std::system(out.c_str()), 0);
  EXPECT_EQ(ReadFile(dir_ / "from-stdout.mid"), midi);
  EXPECT_FALSE(HasTemporaryFile(dir_.Path()));
}

// Permissions, as a user without rights meets them (root, which the tests may run as, has them
// all: there the tool runs as "nobody"): an input it may not read and a directory it may not
// write into are refused with the reason, and nothing is left in the directory.
TEST_F(EdgesTest, AnUnreadableInputAndAReadOnlyDirectoryAreRefused) {
  const std::string asUser =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // The build may lie where that user cannot go (a home directory closed to others).
  if (!asUser.empty() &&
      std::system((asUser + "'" + NOTEWRIGHT_BINARY + "' --version > /dev/null 2>&1").c_str()) !=
          0) {
    GTEST_SKIP() << "cannot run the tool as an unprivileged user here";
  }
  WriteFile(dir_ / "locked.trk", song_);
  fs::permissions(dir_ / "locked.trk", fs::perms::none);
  fs::create_directories(dir_ / "ro");
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  // The scratch directory must let the other user in and read the song.
  fs::permissions(dir_.Path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  fs::permissions(dir_ / "good.trk", fs::perms::others_read, fs::perm_options::add);
  struct Case {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"info", "locked.trk"}, "cannot read locked.trk: Permission denied"},
      {{"export", "good.trk", "ro/out.mid"}, "cannot write ro/out.mid: Permission denied"},
      {{"render", "good.trk", "ro/out.wav"}, "cannot write ro/out.wav: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    std::string command =
        "cd '" + dir_.Path().string() + "' && " + asUser + "'" + NOTEWRIGHT_BINARY + "'";
    for (const std::string& word : c.words) command += " '" + word + "'";
    command += " 2> '" + (dir_ / "err.txt").string() + "' < /dev/null";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    std::vector<uint8_t> err = ReadFile(dir_ / "err.txt");
    EXPECT_NE(std::string(err.begin(), err.end()).find(c.message), std::string::npos)
        << std::string(err.begin(), err.end());
    EXPECT_TRUE(fs::is_empty(dir_ / "ro"));
  }
  EXPECT_EQ(ReadFile(dir_ / "good.trk"), song_);
  fs::permissions(dir_ / "ro", fs::perms::owner_all, fs::perm_options::add);
}

// A FIFO that nobody reads holds the output back, but not the program: the first signal ends
// the wait, with its status, and nothing is written.
TEST_F(EdgesTest, ASignalEndsTheWaitForAReaderOfAFifo) {
  ASSERT_EQ(mkfifo((dir_ / "unread").c_str(), 0600), 0);
  // The signal comes once the tool waits for the reader (it sleeps in poll), not at a guessed
  // moment that a slow start could still be before it.
  const std::string script =
      "cd '" + dir_.Path().string() + "'\n'" + NOTEWRIGHT_BINARY +
      "' export good.trk unread 2> err.txt &\npid=$!\n" +
      "until grep -q poll /proc/$pid/wchan 2>/dev/null; do sleep 0.01; done\n" +
      "kill -TERM $pid\nwait $pid\n";
  WriteFile(dir_ / "wait.sh", std::vector<uint8_t>(script.begin(), script.end()));
  // A second TERM from the timeout would end it too, with the same status: 124 says it hung.
  int raw = std::system(("timeout 20 sh '" + (dir_ / "wait.sh").string() + "'").c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 143);
  std::vector<uint8_t> err = ReadFile(dir_ / "err.txt");
  EXPECT_NE(std::string(err.begin(), err.end()).find("stopped by SIGTERM"), std::string::npos)
      << std::string(err.begin(), err.end());
}

// A file-size limit stands for a full disk: the write fails, the render stops at once, and
// neither the output nor a temporary file is left.
TEST_F(EdgesTest, FailedWriteStopsTheWorkAndLeavesNothing) {
  const std::string command = "cd '" + dir_.Path().string() + "' && ulimit -f 16 && '" +
                              NOTEWRIGHT_BINARY + "' render good.trk out.wav 2> err.txt";
  int raw = std::system(("sh -c \"" + command + "\"").c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  std::vector<uint8_t> err = ReadFile(dir_ / "err.txt");
  EXPECT_NE(std::string(err.begin(), err.end()).find("cannot write out.wav: File too large"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
  EXPECT_FALSE(HasTemporaryFile(dir_.Path()));
}

// Leftovers of a run that was killed outright are removed by the next run beside the same
// output; a temporary file whose writer still runs is left alone.
TEST_F(EdgesTest, LeftoversOfKilledRunsAreCleanedUpNextTime) {
  WriteFile(dir_ / ".out.mid.4194000-0badf00d.part", {'x'});
  WriteFile(dir_ / ".out.mid.1-0badf00d.part", {'y'});  // pid 1 always runs
  ToolRun run = RunNotewright({"export", "good.trk", "out.mid"}, dir_.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / ".out.mid.4194000-0badf00d.part"));
  EXPECT_TRUE(fs::exists(dir_ / ".out.mid.1-0badf00d.part"));
}

// SIGINT, SIGTERM and SIGKILL at random moments of render, from the first millisecond: an
// orderly stop leaves nothing, and whatever a kill leaves the next run removes.
TEST_F(EdgesTest, SignalsAtAnyMomentOfARenderLeaveNoPartialFile) {
  TestSong longer;
  longer.AddPatterns(1);
  for (int row = 0; row < 64; row += 2) longer.Note(0, row % 8, row, uint8_t(40 + row));
  longer.Order({0, 0, 0, 0, song::kOrderStop});
  WriteFile(dir_ / "long.trk", longer.Bytes());
  std::mt19937 random(20261222);
  for (int i = 0; i < 12; ++i) {
    const char* signal = i % 3 == 0 ? "INT" : i % 3 == 1 ? "TERM" : "KILL";
    const int delayMs = int(random() % 400);
    SCOPED_TRACE(std::string(signal) + " after " + std::to_string(delayMs) + " ms");
    const std::string script = "cd '" + dir_.Path().string() + "'\n'" + NOTEWRIGHT_BINARY +
                               "' render long.trk out.wav 2>/dev/null &\npid=$!\nsleep " +
                               std::to_string(delayMs / 1000.0) + "\nkill -" + signal +
                               " $pid\nwait $pid\n";
    WriteFile(dir_ / "signal.sh", std::vector<uint8_t>(script.begin(), script.end()));
    int raw = std::system(("timeout 60 sh '" + (dir_ / "signal.sh").string() + "'").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    const int status = WEXITSTATUS(raw);
    const int expected = std::string(signal) == "INT"    ? 130
                         : std::string(signal) == "TERM" ? 143
                                                         : 137;
    // Done before the signal came (0), or stopped by it.
    EXPECT_TRUE(status == 0 || status == expected) << status;
    if (std::string(signal) != "KILL") {
      EXPECT_FALSE(HasTemporaryFile(dir_.Path()));
    }
    if (status != 0) {
      EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
    }
    fs::remove(dir_ / "out.wav");
    ToolRun next = RunNotewright({"export", "good.trk", "out.wav"}, dir_.Path());
    EXPECT_EQ(next.status, 0);
    EXPECT_FALSE(HasTemporaryFile(dir_.Path()));
    fs::remove(dir_ / "out.wav");
  }
}

// The script driver reads only a regular file, says why it cannot, and takes a byte-order mark.
TEST_F(EdgesTest, ScriptThatCannotBeReadEndsWithTwoAndTheReason) {
  fs::create_directories(dir_ / "scripts");
  const std::string bom = "\xEF\xBB\xBFkey Space\n";
  WriteFile(dir_ / "bom.txt", std::vector<uint8_t>(bom.begin(), bom.end()));
  ASSERT_EQ(mkfifo((dir_ / "fifo.txt").c_str(), 0600), 0);
  struct Case {
    std::string script;
    int status;
    std::string message;
  } cases[] = {
      {"scripts", 2, "cannot read the script scripts: it is a directory"},
      {"missing.txt", 2, "cannot read the script missing.txt: No such file or directory"},
      {"fifo.txt", 2, "cannot read the script fifo.txt: it is a FIFO, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string command = "cd '" + dir_.Path().string() + "' && XDG_STATE_HOME='" +
                                dir_.Path().string() + "/state' NOTEWRIGHT_DRIVE='" + c.script +
                                "' timeout 20 '" + NOTEWRIGHT_EDITOR + "' > out.txt 2> err.txt";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    std::vector<uint8_t> err = ReadFile(dir_ / "err.txt");
    EXPECT_NE(std::string(err.begin(), err.end()).find(c.message), std::string::npos)
        << std::string(err.begin(), err.end());
  }
  // The editor keeps its journal in the state directory: the test's own, not the user's.
  const std::string command = "cd '" + dir_.Path().string() + "' && XDG_STATE_HOME='" +
                              dir_.Path().string() +
                              "/state' NOTEWRIGHT_DRIVE=bom.txt NOTEWRIGHT_MIDI_OUT=none "
                              "timeout 20 '" +
                              NOTEWRIGHT_EDITOR + "' /MIDI330 > out.txt 2> err.txt";
  int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  std::vector<uint8_t> out = ReadFile(dir_ / "out.txt");
  // The first line ran: the splash's key was taken, start-up went on to the MPU-401.
  EXPECT_NE(std::string(out.begin(), out.end()).find("Initializing MPU401"), std::string::npos)
      << std::string(out.begin(), out.end());
}

}  // namespace
}  // namespace cli::testing
