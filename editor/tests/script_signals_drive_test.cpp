// Signals under the script driver: SIGTERM, SIGHUP and Ctrl+C end a scripted editor in order, as
// they end the windowed one, even while a long `tick` runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/tests/drive_run.h"

namespace editor::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct SignalCase {
  int signal;
  const char* name;
};

class ScriptSignal : public ::testing::TestWithParam<SignalCase> {};

// The editor, started on a script whose `tick` would take many minutes, gets the signal while the
// ticks run: it ends within seconds with 128 + the signal, through its own shutdown (the farewell
// on standard output), and its journal, holding nothing unsaved, is gone.
TEST_P(ScriptSignal, EndsALongTickInOrder) {
  EditorDrive drive;
  const fs::path script = drive.Directory().string() + ".script";
  const fs::path output = drive.Directory().string() + ".stdout";
  const fs::path state = drive.Directory().string() + ".state";
  const fs::path dumps = drive.Directory().string() + ".dumps";
  // The cell dump says the editor waits in its main loop; the ticks follow at once.
  std::ofstream(script) << "key Space\ncell 0 0\ntick 1000000000\n";

  std::vector<std::string> words = {NOTEWRIGHT_EDITOR, "/MIDI330"};
  std::vector<std::string> environment = {
      "NOTEWRIGHT_DRIVE=" + script.string(),
      "NOTEWRIGHT_DRIVE_OUT=" + dumps.string(),
      "SDL_AUDIODRIVER=dummy",
      "SDL_VIDEODRIVER=dummy",
      "XDG_STATE_HOME=" + state.string(),
  };
  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, drive.Directory().c_str());
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  std::error_code ignored;
  for (auto waited = 0ms; waited < 20000ms && fs::file_size(dumps, ignored) == 0; waited += 10ms) {
    std::this_thread::sleep_for(10ms);
  }
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(kill(child, GetParam().signal), 0);
  int status = 0;
  bool ended = false;
  for (auto waited = 0ms; waited < 20000ms && !ended; waited += 20ms) {
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) std::this_thread::sleep_for(20ms);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended) << GetParam().name << " did not end the run within 20 s";
  ASSERT_TRUE(WIFEXITED(status)) << GetParam().name;
  EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam().signal) << GetParam().name;
  std::ifstream printed(output);
  std::stringstream text;
  text << printed.rdbuf();
  EXPECT_NE(text.str().find("Amber Quarry sends kisses..."), std::string::npos) << text.str();
  int journals = 0;
  for (const auto& entry : fs::recursive_directory_iterator(state, ignored)) {
    journals += entry.path().extension() == ".journal" ? 1 : 0;
  }
  EXPECT_EQ(journals, 0);
  fs::remove(script, ignored);
  fs::remove(output, ignored);
  fs::remove(dumps, ignored);
}

INSTANTIATE_TEST_SUITE_P(Signals, ScriptSignal,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"},
                                           SignalCase{SIGHUP, "SIGHUP"},
                                           SignalCase{SIGINT, "SIGINT"}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace editor::testing
