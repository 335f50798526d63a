// Whole tracks and whole patterns: clearing them after a confirmation, and copying and pasting
// them through the clipboards.
#pragma once

namespace editor {

struct Editor;

// Shift+F1 and Ctrl+F1: asks, then empties the cursor's track or the shown pattern and gives it
// the settings of a track without an instrument.
void ClearTrack(Editor& editor);
void ClearPattern(Editor& editor);
// Shift+F2, Shift+F3: the cursor's track and its five settings.
void CopyTrack(Editor& editor);
void PasteTrack(Editor& editor);
// Ctrl+F2, Ctrl+F3: the shown pattern and the settings of its 32 tracks.
void CopyPattern(Editor& editor);
void PastePattern(Editor& editor);

}  // namespace editor
