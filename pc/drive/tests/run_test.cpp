// The echo program run through RunProgram with a driving script, end to end: the dumps it
// writes, the exit statuses, and the modifiers as the program and its timer handler see them.
#include "pc/host/run.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "echo_program.h"

namespace {

namespace fs = std::filesystem;

// The fixture speaks to the runner through environment variables and reads its dumps back from
// out.txt in the test's own directory.
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run in parallel processes out of each
    // other's files.
    dir_ = fs::temp_directory_path() /
           ("drive_run_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("NOTEWRIGHT_DRIVE_OUT", (dir_ / "out.txt").c_str(), 1);
    setenv("NOTEWRIGHT_MIDI_OUT", "none", 1);
  }
  void TearDown() override {
    unsetenv("NOTEWRIGHT_DRIVE");
    unsetenv("NOTEWRIGHT_DRIVE_OUT");
    fs::remove_all(dir_);
  }

  // Runs the echo program on the script; the dumps land in output_.
  int Run(const std::string& script) {
    fs::path path = dir_ / "test.script";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before RunProgram opens it.
    std::ofstream(path) << script;
    setenv("NOTEWRIGHT_DRIVE", path.c_str(), 1);
    char name[] = "echo";
    char* argv[] = {name, nullptr};
    int status = pc::RunProgram(1, argv, pc::ProgramInfo{"echo", &echo::Main, 0x1000});
    std::ifstream in(dir_ / "out.txt");
    std::ostringstream text;
    text << in.rdbuf();
    output_ = text.str();
    lines_.clear();
    std::istringstream split(output_);
    for (std::string line; std::getline(split, line);) lines_.push_back(line);
    return status;
  }

  fs::path dir_;
  std::string output_;
  std::vector<std::string> lines_;
};

TEST_F(RunTest, ScreenAndAttrsShowWhatTheProgramDrew) {
  ASSERT_EQ(Run("type hi\nkey Shift+Ins\nscreen\nattrs\n"), 0);
  // 25 screen rows, 25 attribute rows and the end line make 51, so the attributes of screen row r
  // are at index 25 + r.
  ASSERT_EQ(lines_.size(), 25u + 25u + 1u);
  EXPECT_EQ(lines_[0], "ECHO" + std::string(76, ' '));
  // Shift+Ins carries character 0, shown blank; the program saw Shift held during the key.
  EXPECT_EQ(lines_[1], "hi " + std::string(77, ' '));
  EXPECT_EQ(lines_[2].substr(0, 8), "00 52 02");
  // An attribute row has two hex digits per cell and no gaps: the three typed cells of "hi " carry
  // 1E, the fourth still 07.
  EXPECT_EQ(lines_[25 + 1].substr(0, 8), "1E1E1E07");
  EXPECT_EQ(lines_.back(), "end: waiting for key");
}

TEST_F(RunTest, HoldAndReleaseReachTheTimerHandlerAndBytesCarryTheirInterrupt) {
  ASSERT_EQ(Run("tick 2\n"
                "hold Alt\n"
                "tick 1\n"
                "key a\n"  // the key loop sends C0 1E after three interrupts
                "release Alt\n"
                "tick 1\n"
                "midi\n"
                "midi\n"),
            0);
  std::vector<std::string> expected = {
      "1: B0 10 00", "2: B0 10 00", "3: B0 10 08 C0 1E",
      "4: B0 10 00", "midi: none",  "end: waiting for key",
  };
  EXPECT_EQ(lines_, expected);
}

TEST_F(RunTest, KeyModifiersLastUntilTheNextKeyIsAskedFor) {
  ASSERT_EQ(Run("hold Shift\nkey Ctrl+Enter\ntick 1\ncell 6 2\ncell 7 2\nmidi\n"), 0);
  // During the key: the held Shift and the keystroke's Ctrl (06). By the next interrupt the
  // program waits for another key: only the held Shift is left (02).
  std::vector<std::string> expected = {
      "cell 6 2: 30 07", "cell 7 2: 36 07", "0: C0 1C", "1: B0 10 02", "end: waiting for key",
  };
  EXPECT_EQ(lines_, expected);
}

TEST_F(RunTest, AKeyTheBiosSwallowsReachesNothingAndTheScriptGoesOn) {
  ASSERT_EQ(Run("key Ctrl+Alt+Del\ntick 1\nkey Ctrl+1\nmidi\n"), 0);
  EXPECT_EQ(lines_, (std::vector<std::string>{"1: B0 10 00", "end: waiting for key"}));
}

TEST_F(RunTest, ATypeLineLongerThanTheBiosQueueArrivesWhole) {
  std::string text;
  // 75 characters are far more than the 15 keys a BIOS queue holds, yet fit one 80-column row. The
  // cycling letters make a lost or swapped key show.
  for (int i = 0; i < 75; ++i) text += char('a' + i % 26);
  ASSERT_EQ(Run("type " + text + "\nscreen\n"), 0);
  ASSERT_GE(lines_.size(), 2u);
  EXPECT_EQ(lines_[1], text + std::string(5, ' '));
}

TEST_F(RunTest, FiftyRowModeDumpsFiftyLines) {
  ASSERT_EQ(Run("screen\nkey L\nscreen\nattrs\n"), 0);
  // The first dump is taken before L switches the mode, so it has 25 rows; the two after it have
  // 50 each, and the end line makes 126.
  EXPECT_EQ(lines_.size(), 25u + 50u + 50u + 1u);
}

TEST_F(RunTest, TheProgramsOwnExitStatusStandsAndTheRestIsIgnored) {
  struct Case {
    const char* script;
    int status;
  };
  const Case cases[] = {
      {"key Esc\nscreen\n", echo::kEscStatus},
      {"cell 0 0\nkey Alt+x\ntick 1\nmidi\n", echo::kAltXStatus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Run(c.script), c.status);
    for (const std::string& line : lines_) {
      EXPECT_EQ(line.find("end:"), std::string::npos);
      EXPECT_EQ(line.find("midi"), std::string::npos);
      EXPECT_EQ(line.find("B0 10"), std::string::npos);
    }
  }
  // lines_ still holds the last case: only the cell dump before Alt+x was written, 45 being the E
  // of ECHO.
  EXPECT_EQ(lines_, std::vector<std::string>{"cell 0 0: 45 07"});
}

TEST_F(RunTest, AMalformedLineStopsTheRunBeforeTheProgramStarts) {
  ::testing::internal::CaptureStderr();
  int status = Run("screen\nkey a\ntick x3\nscreen\n");
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2);
  EXPECT_NE(errors.find(":3:"), std::string::npos) << errors;
  EXPECT_NE(errors.find("tick x3"), std::string::npos) << errors;
  // Nothing ran: not even the first line's dump was written.
  EXPECT_EQ(output_, "");
}

TEST_F(RunTest, AMissingScriptIsAScriptError) {
  // Set by hand, since Run would create the script it names; SetUp left the directory empty.
  setenv("NOTEWRIGHT_DRIVE", (dir_ / "absent.script").c_str(), 1);
  char name[] = "echo";
  char* argv[] = {name, nullptr};
  ::testing::internal::CaptureStderr();
  int status = pc::RunProgram(1, argv, pc::ProgramInfo{"echo", &echo::Main, 0x1000});
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2);
  EXPECT_NE(errors.find("absent.script"), std::string::npos) << errors;
}

TEST_F(RunTest, PngWritesAScreenshotAndAFailedOneEndsTheRun) {
  ASSERT_EQ(Run("png " + (dir_ / "shot.png").string() + "\ncell 0 0\n"), 0);
  std::ifstream png(dir_ / "shot.png", std::ios::binary);
  // 24 bytes reach through the 8-byte signature, the chunk's length and type (4 each), and the
  // width and height, which start at offset 16.
  std::string head(24, '\0');
  png.read(head.data(), 24);
  ASSERT_TRUE(png.good());
  EXPECT_EQ(head.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // IHDR: 640 x 400, the text page's 80 x 25 cells of 8 x 16.
  EXPECT_EQ(head.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\x90", 8));
  EXPECT_EQ(lines_, (std::vector<std::string>{"cell 0 0: 45 07", "end: waiting for key"}));

  ::testing::internal::CaptureStderr();
  int status = Run("key a\npng " + (dir_ / "missing" / "shot.png").string() + "\nscreen\n");
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 3);
  EXPECT_NE(errors.find("line 2"), std::string::npos) << errors;
  EXPECT_EQ(output_, "");
}

int ReturnsAtOnce(pc::Machine&) {
  // No runner failure tested here gives 42, so the 1 expected below cannot be the program's own
  // result.
  return 42;
}

TEST_F(RunTest, WithoutAScriptOrADisplayTheRunnerSaysSoAndFails) {
  unsetenv("NOTEWRIGHT_DRIVE");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // SDL could take a driver named here, such as dummy, and open its window without a display.
  unsetenv("SDL_VIDEODRIVER");
  char name[] = "quick";
  char* argv[] = {name, nullptr};
  ::testing::internal::CaptureStderr();
  int status = pc::RunProgram(1, argv, pc::ProgramInfo{"quick", &ReturnsAtOnce, 0x1000});
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(errors.find("quick: cannot open a window"), std::string::npos) << errors;
  EXPECT_NE(errors.find("NOTEWRIGHT_DRIVE"), std::string::npos) << errors;
}

}  // namespace
