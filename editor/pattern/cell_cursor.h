// The cell cursor's moves in the pattern editor over rows and positions; the track and pattern
// steps both modes share are in pattern_steps.h.
#pragma once

namespace editor {

struct Editor;

// The Down and Up actions without their block meaning: ignored while the cursor follows the
// music; they end a marking run.
void CellCursorDown(Editor& editor);
void CellCursorUp(Editor& editor);
// One position right or left, scrolling the tracks at the edges of the view.
void CellCursorRight(Editor& editor);
void CellCursorLeft(Editor& editor);

}  // namespace editor
