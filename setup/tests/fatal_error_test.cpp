// The guard's fatal path in the setup: the critical box waits for Esc alone, and the setup then
// ends as it always does, with nothing written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pc/machine.h"
#include "setup/setup.h"
#include "ui/tests/test_support.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

// The setup keeps so large an image that the device menu cannot have a save area: DOS answers
// " Insufficient memory!", which only ends the program.
TEST(SetupFatalError, TheCriticalBoxWaitsForEscAndTheSetupEndsWritingNothing) {
  fs::path directory = fs::temp_directory_path() / ("nw-setup-fatal-" + std::to_string(getpid()));
  fs::remove_all(directory);
  fs::create_directories(directory);
  pc::MachineConfig config;
  config.dos.directory = directory.string();
  config.dos.imageParagraphs = pc::DosServices::kArenaEnd - pc::DosServices::kPspSegment;
  pc::Machine machine(config);
  ui::test::ScriptedFrontend steps;
  machine.SetFrontend(&steps);
  std::string heading, error;
  steps.steps.push_back([&](pc::Machine& m) {
    heading = ui::test::TextAt(m, 11, 22, 59);
    error = ui::test::TextAt(m, 11, 24, 21);
    m.keyboard.Push({0x0D, 0x1C});  // Enter: not Esc, ignored
  });
  steps.steps.push_back([](pc::Machine& m) { m.keyboard.Push({0x1B, 0x01}); });

  testing::internal::CaptureStdout();
  int exitCode = -1;
  try {
    setup::Setup program(machine);
    RunSetup(program);
  } catch (const pc::ProgramEnd& end) {
    exitCode = end.exitCode;
  }
  std::string printed = testing::internal::GetCapturedStdout();
  machine.SetFrontend(nullptr);

  EXPECT_EQ(heading, " Critical Error!                        Press ESC to leave!");
  EXPECT_EQ(error, " Insufficient memory!");
  EXPECT_TRUE(steps.steps.empty());
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(printed, "Amber Quarry sends kisses...\n\r");
  EXPECT_FALSE(machine.dos.VerifyFlag());
  EXPECT_TRUE(fs::is_empty(directory));
  fs::remove_all(directory);
}

}  // namespace
}  // namespace setup
