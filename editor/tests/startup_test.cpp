// Start-up and shutdown of the editor program, run as a real process through the script driver.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "editor/tests/drive_run.h"

namespace {

namespace fs = std::filesystem;
using editor::testing::RunEditorProcess;

// Runs the editor as a separate process with scripted keys and checks its exit status and what it
// printed. Each test has its own directory, which holds the script, the captured output and a
// `sound` directory that is empty until a test installs the card's utility. Start writes the
// script, builds the environment, runs the program and returns both results in a ProcessRun. The
// tests then compare the output whole, where nothing else may be printed, or look for texts in
// order with ExpectInOrder.
struct ProcessRun {
  int status = -1;
  std::string output;  // standard output: DOS prints and, with no dump file, the dumps
};

class EditorProcess : public testing::Test {
 protected:
  void SetUp() override {
    // Short: the editor keeps only the first 64 characters of SOUND.
    static int count = 0;
    // The process id separates test processes, and the counter separates the tests within one.
    directory_ = fs::temp_directory_path() /
                 ("nw-" + std::to_string(getpid()) + "-" + std::to_string(++count));
    fs::remove_all(directory_);
    fs::create_directories(directory_ / "sound");
  }
  void TearDown() override { fs::remove_all(directory_); }

  // A SOUND directory holding the card's utility.
  std::string InstalledCardDirectory() {
    // NOTEWRIGHT_AWEUTIL is a path defined by the build. Overwriting lets a test call this again
    // without an exception from the copy.
    fs::copy_file(NOTEWRIGHT_AWEUTIL, directory_ / "sound" / "AWEUTIL.COM",
                  fs::copy_options::overwrite_existing);
    return (directory_ / "sound").string();
  }

  // `variables` is taken by value because the driver's own entries are added to it. They replace
  // entries of the same name from the caller.
  ProcessRun Start(const std::vector<std::string>& arguments,
                   std::map<std::string, std::string> variables, const std::string& script) {
    fs::path scriptPath = directory_ / "script.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the program starts and reads it.
    std::ofstream(scriptPath) << script;
    fs::path outputPath = directory_ / "stdout.txt";
    variables["NOTEWRIGHT_DRIVE"] = scriptPath.string();
    // SDL's dummy drivers let the program run on a machine with no display or sound device.
    variables["SDL_AUDIODRIVER"] = "dummy";
    variables["SDL_VIDEODRIVER"] = "dummy";
    std::vector<std::string> environment;
    for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
    // The list was built from `variables` alone, so a SOUND or BLASTER set on the host is not in
    // it. PATH is the one value copied over, and only when it is set.
    if (const char* path = std::getenv("PATH")) environment.push_back(std::string("PATH=") + path);

    ProcessRun run;
    run.status = RunEditorProcess(arguments, environment, directory_, outputPath);
    std::stringstream text;
    // When the output is empty this insertion sets the stream's fail bit, but str() still gives
    // the empty string, so a silent program is reported as such.
    text << std::ifstream(outputPath).rdbuf();
    run.output = text.str();
    return run;
  }

  fs::path directory_;
};

// Checks that `texts` appear in `output` in this order.
void ExpectInOrder(const std::string& output, const std::vector<std::string>& texts) {
  // The search resumes behind each match, so texts cannot overlap and a text listed twice must
  // appear twice. A failed ASSERT leaves only this function; the calling test goes on.
  size_t at = 0;
  for (const std::string& text : texts) {
    size_t found = output.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: \"" << text << "\" in:\n"
                                        << output;
    at = found + text.size();
  }
}

// The line ends here are "\n\r", unlike the "\r\n" of the other messages, and the comparison is
// byte for byte.
constexpr const char* kAwe32Message =
    "Your AWE32 isn't properly installed to the hard disk!!!\n\r"
    "To run Notewright get the installation disks and go on...";
constexpr const char* kBlaster = "A220 I5 D1 H5 P330 T6";
constexpr const char* kFarewell = "Amber Quarry sends kisses...\n\r";
// The splash picture waits for any key.
constexpr const char* kPastSplash = "key Space\n";
// Past the splash into the structure editor, then Alt+X.
constexpr const char* kInAndOut = "key Space\nkey Alt+x\n";

// With no port option and neither SOUND nor BLASTER set, start-up ends with status 1 before the
// MPU401 line is printed.
TEST_F(EditorProcess, WithoutTheCardsEnvironmentTheAwe32PathEnds) {
  ProcessRun run = Start({}, {}, kPastSplash);
  EXPECT_EQ(run.status, 1);
  ExpectInOrder(run.output, {kAwe32Message});
  EXPECT_EQ(run.output.find("Initializing MPU401"), std::string::npos);
}

// The option has two digits where "/MIDI330" has three. Comparing the whole output shows that not
// even the welcome comes first.
TEST_F(EditorProcess, AMalformedPortOptionEndsWithWhat) {
  ProcessRun run = Start({"/midi33"}, {}, kPastSplash);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "WHAT???\r\n");
}

// SOUND names a directory that exists but is empty, so start-up gets past the environment and as
// far as the installing message before it fails.
TEST_F(EditorProcess, AMissingUtilityEndsWithTheAwe32Message) {
  ProcessRun run =
      Start({}, {{"SOUND", (directory_ / "sound").string()}, {"BLASTER", kBlaster}}, kPastSplash);
  EXPECT_EQ(run.status, 1);
  ExpectInOrder(run.output,
                {"Welcome to Amber Quarry's Notewright!\r\n",
                 "Please wait while installing Midi emulation...\r\r\n", kAwe32Message});
}

// The port option is well formed here, so the failure comes from the interface itself, after the
// initializing line.
TEST_F(EditorProcess, AnInterfaceThatDoesNotAnswerEndsStartUp) {
  ProcessRun run = Start({"/MIDI330", "/GM"}, {{"NOTEWRIGHT_MIDI_OUT", "none"}}, kPastSplash);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            "Initializing MPU401 Uart interface...\r\nError while initializing MPU401!\r\n");
}

TEST_F(EditorProcess, TheAwe32PathStartsAndEndsWithTheFarewell) {
  ProcessRun run =
      Start({}, {{"SOUND", InstalledCardDirectory()}, {"BLASTER", kBlaster}}, kInAndOut);
  EXPECT_EQ(run.status, 0);
  ExpectInOrder(run.output, {"Welcome to Amber Quarry's Notewright!",
                             "Initializing MPU401 Uart interface...\r\n", kFarewell});
}

TEST_F(EditorProcess, TheMpuPathStartsAndEndsWithTheFarewell) {
  ProcessRun run = Start({"/MIDI300"}, {}, kInAndOut);
  EXPECT_EQ(run.status, 0);
  ExpectInOrder(run.output, {"Initializing MPU401 Uart interface...\r\n", kFarewell});
}

// Taking away the execute permission leaves a utility that is found but cannot be started. No dump
// file is set, so the `screen` dump lands in standard output, where the box's texts are found
// ahead of the farewell. Leaving through the box gives status 0, not the 1 of the other failures.
TEST_F(EditorProcess, AUtilityThatCannotRunIsTheGuardsCriticalError) {
  std::string card = InstalledCardDirectory();
  fs::permissions(fs::path(card) / "AWEUTIL.COM", fs::perms::owner_read | fs::perms::group_read);
  ProcessRun run = Start({}, {{"SOUND", card}, {"BLASTER", kBlaster}},
                         std::string(kPastSplash) + "screen\nkey Enter\nkey Esc\n");
  EXPECT_EQ(run.status, 0);
  ExpectInOrder(run.output,
                {"Critical Error!", "Press ESC to leave!", "Access denied!", kFarewell});
  EXPECT_EQ(run.output.find("Initializing MPU401"), std::string::npos);
}

}  // namespace
