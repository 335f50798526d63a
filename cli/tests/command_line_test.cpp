// The built `notewright` binary: exit statuses, messages, and that a failed run leaves no
// output behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "cli/song_info.h"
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
        "\nInstruments:    saved for MT-32 instruments\n", "128 rows", "loops"}) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
  EXPECT_EQ(run.out.find("saved"
                         "GmMode"),
            std::string::npos)
      << "no internal field names";
}

// The saved set in words; a program mode that does not go with the set is said as well.
TEST(SongInfo, SavedInstrumentsInPlainWords) {
  struct Case {
    uint16_t set, gmMode;
    std::string words;
  } cases[] = {
      {0, 0, "saved for GS instruments"},
      {1, 1, "saved for General MIDI instruments"},
      {2, 1, "saved for MT-32 instruments"},
      {0, 1, "saved for GS instruments, programs sent as plain General MIDI numbers"},
      {2, 0, "saved for MT-32 instruments, programs sent with GS variation banks"},
      {9, 0, "saved for an unknown instrument set (9)"},
  };
  for (const Case& c : cases) EXPECT_EQ(SavedFor(c.set, c.gmMode), c.words);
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
      {"render", "good.trk", "a.mid", "--gain"},
      {"render", "good.trk", "a.mid", "--gain", "61"},
      {"render", "good.trk", "a.mid", "--gain", "loud"},
      {"render", "good.trk", "a.mid", "--gain", "3", "--normalize"},
      {"render", "good.trk", "a.mid", "--normalize=1"},     // a peak above full scale
      {"render", "good.trk", "a.mid", "--normalize", "1"},  // not a level: a third file
      {"export", "good.trk", "a.mid", "--normalize"},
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
  for (const char* tool : {"info", "play", "export", "render", "ports"}) {
    SCOPED_TRACE(tool);
    ToolRun run = RunNotewright({tool, "--help"}, dir_.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind(std::string("Usage: notewright ") + tool, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

// Without an audio device SDL's dummy driver keeps time, so a play run really takes its
// length: a short --max-seconds ends it.
// The launcher, which starts the editor and runs info and export, loads none of the sound
// libraries: with them it took longer to start than the largest export takes to play. play and
// render, which need them, are handed over to the sound tools.
TEST_F(CommandLineTest, TheLauncherLoadsNoSoundLibrary) {
  std::string libraries;
  FILE* ldd = ::popen(("ldd '" + std::string(NOTEWRIGHT_BINARY) + "'").c_str(), "r");
  ASSERT_NE(ldd, nullptr);
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, ldd)) > 0;) {
    libraries.append(buffer, got);
  }
  ASSERT_EQ(::pclose(ldd), 0);
  ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  for (const char* library :
       {"libfluidsynth", "libSDL2", "libjack", "libasound", "librtmidi", "libsndfile"}) {
    EXPECT_EQ(libraries.find(library), std::string::npos) << library;
  }
  ToolRun render =
      RunNotewright({"render", "good.trk", "out.wav", "--max-seconds", "1"}, dir_.Path());
  EXPECT_EQ(render.status, 0) << render.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "out.wav"));
}

// Without a JACK server or an ALSA sequencer (as in these runs), the list holds the embedded
// synthesizer and says why the other kinds are missing, as text and as JSON.
TEST_F(CommandLineTest, PortsListsTheSynthesizerAndSaysWhatIsMissing) {
  ToolRun text = RunNotewright({"ports"}, dir_.Path());
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.rfind("out  synth  the embedded synthesizer\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("# JACK: no JACK server is running\n"), std::string::npos) << text.out;
  ToolRun json = RunNotewright({"ports", "--json"}, dir_.Path());
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.rfind("{\"ports\": [\n  {\"kind\": \"synth\", \"direction\": \"out\", "
                           "\"name\": \"synth\", \"setting\": \"synth\"}\n],\n\"notes\": [",
                           0),
            0u)
      << json.out;
  ToolRun bad = RunNotewright({"ports", "--loud"}, dir_.Path());
  EXPECT_EQ(bad.status, 2);
}

TEST_F(CommandLineTest, PlayStopsAtTheTimeLimit) {
  ToolRun run = RunNotewright({"play", "good.trk", "--max-seconds", "0.3"}, dir_.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("entry 00"), std::string::npos) << run.out;
}

// A signal once the music plays, or at once: the tool stops the player and the sound and ends
// in order, with the shell's status for the signal.
TEST_F(CommandLineTest, PlayEndsInOrderOnASignalWithItsStatus) {
  struct Case {
    const char* signal;
    const char* waitFor;  // what the script waits for before the signal
    int status;
  } cases[] = {
      {"INT", "until grep -q entry progress; do sleep 0.05; done", 130},
      {"TERM", "until grep -q entry progress; do sleep 0.05; done", 143},
      {"HUP", "until grep -q entry progress; do sleep 0.05; done", 129},
      {"INT", "sleep 0.3", 130},  // during start-up, while the samples load
      // From the first moment: before the program's first instruction the default action ends
      // it with the same status. (A shell starts a background job with SIGINT ignored, so the
      // first moment is tried with SIGTERM.)
      {"TERM", "true", 143},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.signal) + " after " + c.waitFor);
    const std::string script = "cd '" + dir_.Path().string() +
                               "'\n'" NOTEWRIGHT_BINARY
                               "' play good.trk --loops 100 > progress 2>&1 &\n"
                               "pid=$!\n" +
                               std::string(c.waitFor) + "\nkill -" + c.signal +
                               " $pid\n"
                               "wait $pid\n";
    WriteFile(dir_ / "signal.sh", std::vector<uint8_t>(script.begin(), script.end()));
    int raw = std::system(("timeout 60 sh '" + (dir_ / "signal.sh").string() + "'").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    std::vector<uint8_t> progress = ReadFile(dir_ / "progress");
    EXPECT_EQ(WEXITSTATUS(raw), c.status) << std::string(progress.begin(), progress.end());
  }
}

// Without a terminal, the progress is a line a second (and one at each new entry), not one
// line for the whole run.
TEST_F(CommandLineTest, PlayIntoAPipePrintsALineASecond) {
  ToolRun run = RunNotewright(
      {"play", "good.trk", "--pattern", "0", "--loops", "100", "--max-seconds", "2.5"},
      dir_.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  int lines = 0;
  for (char c : run.out) lines += c == '\n';
  EXPECT_GE(lines, 3) << run.out;
  EXPECT_LE(lines, 5) << run.out;
}

}  // namespace
}  // namespace cli::testing
