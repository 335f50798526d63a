// The pattern editor's play key, shared by the cell mode and the track-settings mode.
#pragma once

namespace editor {

struct Editor;

// F1 of the pattern editor (both modes): stops a playing player; otherwise plays the shown
// pattern from the playing slot, over and over.
void PlayOrStopPattern(Editor& editor);

}  // namespace editor
