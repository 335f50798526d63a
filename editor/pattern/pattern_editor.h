// The pattern editor's cell mode: cursor, note and value entry, the note preview, and the keys
// that lead to the block operations and the track-settings mode.
#pragma once

namespace editor {

struct Editor;

// Runs the cell mode's key loop until Esc. The structure editor has already set `shownPattern`,
// the cursor and `marking` as entering asks.
void PatternEditor(Editor& editor);

}  // namespace editor
