// The pattern view: eight of the 32 tracks of the shown pattern, its settings rows, the cell and
// settings cursors and the track ruler in the meter box.
#pragma once

namespace editor {

struct Editor;

// Draws the whole view from the pattern editor's state, the song and the player. Callers other
// than the timer tick set `drawing` around the call.
void DrawPatternView(Editor& editor);
// The ruler of the 32 tracks without the marks of the visible ones.
void DrawTrackRuler(Editor& editor);

}  // namespace editor
