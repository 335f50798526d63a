// The undo history's memory cap: pushed past 64 MiB it gives up its oldest steps, keeps what it
// holds under the cap, and the steps it keeps still undo to exactly the soundtrack they began
// from.
#include <gtest/gtest.h>

#include <string>

#include "editor/tests/editor_rig.h"

namespace editor::testing {
namespace {

// The documented limit, written out here rather than taken from the product, so that a changed
// cap fails.
constexpr size_t kCapBytes = size_t(64) << 20;
// Each step rewrites every byte of a pattern's cells (6144 byte changes); a few hundred of them
// are well past the cap.
constexpr int kSteps = 320;

song::Cell CellOfStep(int step, int track, int row) {
  return {uint8_t(step + track), uint8_t(step * 7 + row), uint8_t(1 + (step + track + row) % 96)};
}

// A step that writes pattern 0 whole with the cells of `step`.
void FillPattern(Editor& editor, int step) {
  editor.edits.BeginAction(EditAction::PatternCleared);
  for (int t = 0; t < song::kTracks; ++t)
    for (int r = 0; r < song::kRows; ++r) editor.edits.SetCell(0, t, r, CellOfStep(step, t, r));
  editor.edits.EndAction();
}

// The first cell of pattern 0 that differs from the cells of `step`, or "" when none does.
std::string Mismatch(Editor& editor, int step) {
  auto pattern = editor.soundtrack.Pattern(editor.machine.memory, 0);
  for (int t = 0; t < song::kTracks; ++t) {
    for (int r = 0; r < song::kRows; ++r) {
      if (pattern.CellAt(t, r) != CellOfStep(step, t, r))
        return "track " + std::to_string(t) + " row " + std::to_string(r);
    }
  }
  return "";
}

TEST(UndoCap, PastSixtyFourMebibytesTheOldestStepsGoAndTheNewestStillUndo) {
  EditorRig rig;
  rig.StartUp();
  Editor& editor = rig.editor;
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  for (int step = 0; step < kSteps; ++step) FillPattern(editor, step);

  UndoHistory& history = editor.history;
  size_t kept = history.Steps();
  ASSERT_GT(kept, 1u);
  EXPECT_LT(kept, size_t(kSteps)) << "nothing was dropped";
  EXPECT_LE(history.Bytes(), kCapBytes);
  // Only what the cap needs goes: one more step would not have fitted.
  EXPECT_GT(history.Bytes() + 2 * (history.Bytes() / kept), kCapBytes);

  // The newest steps come back one by one, each to the soundtrack before it.
  EditAction action = EditAction::None;
  for (int step = kSteps - 1; step >= kSteps - 3; --step) {
    ASSERT_TRUE(history.Undo(action));
    EXPECT_EQ(action, EditAction::PatternCleared);
    EXPECT_EQ(Mismatch(editor, step - 1), "") << "after undoing step " << step;
  }
  // All the kept steps undo; then the history ends at the soundtrack before the oldest of them.
  while (history.Steps() > 0) ASSERT_TRUE(history.Undo(action));
  EXPECT_FALSE(history.Undo(action));
  EXPECT_EQ(Mismatch(editor, kSteps - int(kept) - 1), "");
  EXPECT_EQ(history.Bytes(), 0u);
  // And the newest is redone from there.
  while (history.Redo(action)) {
  }
  EXPECT_EQ(Mismatch(editor, kSteps - 1), "");
  EXPECT_LE(history.Bytes(), kCapBytes);
}

}  // namespace
}  // namespace editor::testing
