// A test whose editor keeps its journal in a state directory of its own, made anew for each test
// and removed after it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "editor/tests/editor_rig.h"

namespace editor::testing {

class JournalRigTest : public ::testing::Test {
 protected:
  explicit JournalRigTest(const std::string& prefix) {
    static int count = 0;
    state_ = std::filesystem::temp_directory_path() /
             (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++count));
    std::filesystem::remove_all(state_);
  }
  ~JournalRigTest() override { std::filesystem::remove_all(state_); }

  // A rig whose environment names the state directory, started with its journal running.
  std::unique_ptr<EditorRig> Started() {
    pc::MachineConfig config = QuietMachine();
    config.dos.environment = {"XDG_STATE_HOME=" + state_.string()};
    auto rig = std::make_unique<EditorRig>(config);
    rig->StartUp();
    EXPECT_TRUE(rig->editor.journal.Start());
    return rig;
  }

  std::filesystem::path state_;
};

}  // namespace editor::testing
