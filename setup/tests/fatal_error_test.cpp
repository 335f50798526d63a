// The guard's fatal path in the setup: the critical box waits for Esc alone, and the setup then
// ends as it always does, with nothing written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "pc/frontend.h"
#include "pc/machine.h"
#include "setup/setup.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

class KeySteps : public pc::Frontend {
 public:
  void WaitForKey(pc::Machine& machine) override {
    if (steps.empty()) throw std::logic_error("the setup waits for a key the test lacks");
    auto step = std::move(steps.front());
    steps.pop_front();
    step(machine);
  }
  void WaitFrame(pc::Machine&) override {}
  std::deque<std::function<void(pc::Machine&)>> steps;
};

std::string Row(const pc::Machine& machine, int y, int x, int count) {
  const uint8_t* page = machine.memory.At(pc::kTextSegment);
  std::string text;
  for (int i = x; i < x + count; ++i) text += char(page[(y * 80 + i) * 2]);
  return text;
}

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
  KeySteps steps;
  machine.SetFrontend(&steps);
  std::string heading, error;
  steps.steps.push_back([&](pc::Machine& m) {
    heading = Row(m, 22, 11, 59);
    error = Row(m, 24, 11, 21);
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
