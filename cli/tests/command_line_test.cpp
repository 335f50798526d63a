// The built `notewright` binary: exit statuses, messages, and that a failed run leaves no
// output behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "test_song.h"

namespace cli::testing {
namespace {

TestSong LoopingSong() {
  TestSong song;
  song.AddPatterns(2);
  song.Note(0, 0, 0, 61);
  song.Note(1, 0, 0, 65);
  song.Order({0, 1, song::kOrderGoTo});
  song.header.orderTranspose(1) = 0x85;
  song.header.orderTranspose(2) = 1;
  song.header.reverbType() = 4;
  song.header.chorusType() = 7;
  song.header.setSavedInstrumentSet(2);
  song.header.setSavedGmMode(1);
  song::SongHeader::SetPadded(song.header.title(), song::header::kTitleSize, "Night Drive");
  return song;
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(dir_ / "good.trk", LoopingSong().Bytes()); }
  ScratchDir dir_;
};

TEST_F(CommandLineTest, InfoListsTheStructureAndOnePassOfTheLoop) {
  ToolRun run = RunNotewright({"info", "good.trk"}, dir_.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* expected :
       {"Night Drive", "1994-03-07", "\n  00 Pattern 00       +00\n",
        "\n  01 Pattern 01       -05\n", "\n  02 Go to #01\n", "Hall 2", "Short Delay Feedback",
        "MT-32", "savedGmMode 1", "128 rows", "loops"}) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
}

TEST_F(CommandLineTest, RefusedOrUnreadableFileWritesNothing) {
  std::vector<uint8_t> good = LoopingSong().Bytes();
  WriteFile(dir_ / "short.trk", std::vector<uint8_t>(good.begin(), good.end() - 10));
  std::vector<uint8_t> alien = good;
  alien[0] = 'X';
  WriteFile(dir_ / "alien.trk", alien);
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"short.trk", "Soundtrack file is damaged!"},
      {"alien.trk", "Not a soundtrack file!"},
      {"missing.trk", "missing.trk"},
  };
  for (const Case& c : cases) {
    for (const char* tool : {"export", "render"}) {
      SCOPED_TRACE(std::string(tool) + " " + c.file);
      WriteFile(dir_ / "out", old);
      std::vector<std::string> before = dir_.Names();
      ToolRun run = RunNotewright({tool, c.file, "out"}, dir_.Path());
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      EXPECT_EQ(ReadFile(dir_ / "out"), old);
      EXPECT_EQ(dir_.Names(), before);
    }
  }
}

TEST_F(CommandLineTest, IllegalJumpEndsWithTheEditorsMessage) {
  TestSong song = LoopingSong();
  song.header.orderTranspose(2) = 5;  // a Go-to forward
  WriteFile(dir_ / "jump.trk", song.Bytes());
  for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{
           {"export", "jump.trk", "jump.mid"}, {"info", "jump.trk"}}) {
    SCOPED_TRACE(arguments[0]);
    ToolRun run = RunNotewright(arguments, dir_.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Don't jump to illegal position!"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "jump.mid"));
}

TEST_F(CommandLineTest, BadUsageExitsWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"export", "good.trk"},
      {"export", "good.trk", "a.mid", "b.mid"},
      {"export", "good.trk", "a.mid", "--loops", "0"},
      {"export", "good.trk", "a.mid", "--loops"},
      {"export", "good.trk", "a.mid", "--from", "128"},
      {"export", "good.trk", "a.mid", "--from", "1", "--pattern", "0"},
      {"export", "good.trk", "a.mid", "--gm", "--gs"},
      {"export", "good.trk", "a.mid", "--pattern", "2"},  // the song holds patterns 0 and 1
      {"export", "good.trk", "a.mid", "--max-seconds", "-1"},
      {"export", "good.trk", "a.mid", "--rate", "48000"},
      {"render", "good.trk", "a.mid", "--rate", "100"},
      {"render", "good.trk", "a.mid", "--raw"},
      {"info", "good.trk", "--loops", "2"},
      {"play", "good.trk", "--bogus"},
      {"play"},
  };
  for (const auto& arguments : cases) {
    std::string line;
    for (const std::string& a : arguments) line += a + " ";
    SCOPED_TRACE(line);
    ToolRun run = RunNotewright(arguments, dir_.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("notewright " + arguments[0] + ": "), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "a.mid"));
  }
}

TEST_F(CommandLineTest, EveryToolHasHelp) {
  for (const char* tool : {"info", "play", "export", "render"}) {
    SCOPED_TRACE(tool);
    ToolRun run = RunNotewright({tool, "--help"}, dir_.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind(std::string("Usage: notewright ") + tool, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

// Without an audio device SDL's dummy driver keeps time, so a play run really takes its
// length: a short --max-seconds ends it.
TEST_F(CommandLineTest, PlayStopsAtTheTimeLimit) {
  ToolRun run = RunNotewright({"play", "good.trk", "--max-seconds", "0.3"}, dir_.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("entry 00"), std::string::npos) << run.out;
}

// Ctrl+C once the music plays: the tool stops the player and the sound, and ends normally
// instead of being killed by the signal.
TEST_F(CommandLineTest, PlayEndsCleanlyOnCtrlC) {
  const std::string out = (dir_ / "progress").string();
  const std::string script = "cd '" + dir_.Path().string() +
                             "'\n'" NOTEWRIGHT_BINARY
                             "' play good.trk --loops 100 > progress 2>&1 &\n"
                             "pid=$!\n"
                             "until grep -q entry progress; do sleep 0.05; done\n"
                             "kill -INT $pid\n"
                             "wait $pid\n";
  WriteFile(dir_ / "ctrl-c.sh", std::vector<uint8_t>(script.begin(), script.end()));
  int raw = std::system(("timeout 60 sh '" + (dir_ / "ctrl-c.sh").string() + "'").c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << std::string(ReadFile(out).begin(), ReadFile(out).end());
}

}  // namespace
}  // namespace cli::testing
