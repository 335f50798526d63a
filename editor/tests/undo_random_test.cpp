// Undo and redo against a model of the history: random keys through the structure editor with
// Ctrl+Z and Ctrl+Y among them, the soundtrack compared after every key with the state the model
// says it must be in; then everything undone gives back the first soundtrack and everything
// redone the last.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "editor/structure/structure_loop.h"
#include "editor/tests/editor_rig.h"

namespace editor::testing {
namespace {

// The soundtrack's bytes: header, pattern blocks and file name.
std::vector<uint8_t> SongBytes(const Editor& editor) {
  std::shared_ptr<SongSnapshot> snapshot = TakeSnapshot(editor);
  std::vector<uint8_t> bytes(snapshot->header.bytes.begin(), snapshot->header.bytes.end());
  bytes.insert(bytes.end(), snapshot->patterns.begin(), snapshot->patterns.end());
  std::string_view name = snapshot->fileName.Text();
  bytes.insert(bytes.end(), name.begin(), name.end());
  return bytes;
}

struct Key {
  pc::BiosKey key;
  bool shift = false;
};

std::vector<Key> Keys() {
  std::vector<Key> keys;
  for (uint8_t scan : {0x48, 0x50, 0x49, 0x51, 0x47, 0x4F, 0x4B, 0x4D, 0x52, 0x53, 0x3B})
    keys.push_back({{0, scan}});
  for (char c : std::string("0123456789abcdef+-gsyn ")) keys.push_back({{uint8_t(c), 0}});
  for (int i = 0; i < 4; ++i) {
    keys.push_back({{0, 0x52}, true});  // Shift+Ins
    keys.push_back({{0x1A, 0x2C}});     // Ctrl+Z
  }
  keys.push_back({{0x19, 0x15}});  // Ctrl+Y
  keys.push_back({{0x19, 0x15}});
  keys.push_back({{0x0D, 0x1C}});  // Enter: a rename
  return keys;
}

// The pattern editor's and its settings mode's keys besides: note keys, digits, commands, block
// and row keys, the settings mode and back, Esc to leave.
std::vector<Key> PatternKeys() {
  std::vector<Key> keys;
  for (uint8_t scan : {0x48, 0x50, 0x49, 0x51, 0x47, 0x4F, 0x4B, 0x4D, 0x52, 0x53, 0x3F, 0x40})
    keys.push_back({{0, scan}});
  keys.push_back({{0, 0x52}, true});  // Shift+Ins: a row in all tracks
  keys.push_back({{0, 0x53}, true});
  keys.push_back({{0, 0x50}, true});  // Shift+Down: marking
  keys.push_back({{0, 0x54}});        // Shift+F1: clear track, confirmed by the y that follows
  keys.push_back({{0x09, 0x0F}});     // Tab
  for (char c : std::string("qwertyuiopzsxdcvbnm2356790123456789abcdefCMST<>+-*\\yn")) {
    keys.push_back({{uint8_t(c), 0}});
  }
  for (int i = 0; i < 6; ++i) {
    keys.push_back({{0x1A, 0x2C}});  // Ctrl+Z
    keys.push_back({{'q', 0}});
  }
  keys.push_back({{0x19, 0x15}});  // Ctrl+Y
  keys.push_back({{0x19, 0x15}});
  keys.push_back({{0x0A, 0x1C}});  // Ctrl+Enter: the settings mode
  keys.push_back({{0x1B, 0x01}});  // Esc
  return keys;
}

class ModelledRun : public pc::Frontend {
 public:
  ModelledRun(Editor& editor, int count, bool everyEditor = false)
      : editor_(editor), left_(count), keys_(Keys()), patternKeys_(PatternKeys()) {
    if (everyEditor) keys_.push_back({{0x0A, 0x1C}});  // Ctrl+Enter: the pattern editor
  }

  void WaitForKey(pc::Machine& machine) override {
    Check();
    if (left_-- == 0 || ::testing::Test::HasFatalFailure()) throw Finished{};
    for (int n = random_() % 6; n > 0; --n) machine.FireTimerInterrupt();
    // Now and then the erase confirmation, which the keys that follow answer.
    // The pattern editor or its settings mode has the keys: Esc leads back from there only,
    // since in the structure editor it opens the menu.
    bool inPattern = editor_.pattern.showCellCursor || editor_.pattern.showSettingsCursor;
    const std::vector<Key>& keys = inPattern ? patternKeys_ : keys_;
    if (inPattern) ++keysInPattern;
    Key next = !inPattern && random_() % 500 == 0 ? Key{{'E', 0}} : keys[random_() % keys.size()];
    pc::BiosKey key = next.key;
    key.heldFlags = next.shift ? uint8_t(pc::kLeftShift) : uint8_t(0);
    last_ = key;
    stepsBefore_ = editor_.history.Steps();
    machine.keyboard.Push(key);
  }
  void WaitFrame(pc::Machine&) override {}
  struct Finished {};

  std::vector<std::vector<uint8_t>> states;  // the model: every state the history can reach
  size_t current = 0;
  int keysInPattern = 0;

 private:
  // What the last key did to the song must match the model.
  void Check() {
    if (states.empty()) {
      states.push_back(SongBytes(editor_));
      return;
    }
    size_t steps = editor_.history.Steps();
    if (last_.character == 0x1A && steps + 1 == stepsBefore_) {
      ASSERT_GT(current, 0u);
      --current;
    } else if (last_.character == 0x19 && steps == stepsBefore_ + 1) {
      ASSERT_LT(current + 1, states.size());
      ++current;
    } else if (steps == stepsBefore_ + 1) {
      states.resize(current + 1);
      states.push_back(SongBytes(editor_));
      ++current;
    } else {
      ASSERT_EQ(steps, stepsBefore_) << "a key made more than one step";
    }
    ASSERT_EQ(steps, current) << "the history and the model disagree";
    ASSERT_TRUE(SongBytes(editor_) == states[current]) << "state " << current;
  }

  Editor& editor_;
  int left_;
  std::vector<Key> keys_;
  std::vector<Key> patternKeys_;
  std::mt19937 random_{1234567};
  pc::BiosKey last_{};
  size_t stepsBefore_ = 0;
};

// Runs `keys` random keys through the main loop, then undoes everything and redoes everything,
// holding the soundtrack against the model at each end. Returns the keys spent in the pattern
// editor and its settings mode.
int RunUndoAndRedoEverything(int keys, bool everyEditor) {
  EditorRig rig;
  rig.StartUp();
  ModelledRun run(rig.editor, keys, everyEditor);
  rig.machine.SetFrontend(&run);
  try {
    MainLoop(rig.editor);
  } catch (const ModelledRun::Finished&) {
  }
  rig.machine.SetFrontend(nullptr);
  if (::testing::Test::HasFatalFailure()) return 0;
  EXPECT_GT(run.current, 100u);  // the run did build up a history
  EXPECT_TRUE(SongBytes(rig.editor) == run.states[run.current]);
  EditAction action;
  while (rig.editor.history.Undo(action)) {
  }
  EXPECT_TRUE(SongBytes(rig.editor) == run.states.front());
  while (rig.editor.history.Redo(action)) {
  }
  EXPECT_TRUE(SongBytes(rig.editor) == run.states.back());
  EXPECT_EQ(run.states.size() - 1, rig.editor.history.Steps());
  return run.keysInPattern;
}

TEST(UndoHistory, FollowsAModelOfTheHistoryAndUndoesEverything) {
  RunUndoAndRedoEverything(20000, false);
}

TEST(UndoHistory, UndoesEveryEditorsChangesBackToTheFirstSoundtrack) {
  // Most of the run is spent in the pattern editor and its settings mode.
  EXPECT_GT(RunUndoAndRedoEverything(30000, true), 10000);
}

}  // namespace
}  // namespace editor::testing
