// The pattern editor's track-settings mode: the five settings of each track of the shown
// pattern, with the instrument, value and drum-set lists.
#pragma once

namespace editor {

struct Editor;

// Entered from the cell mode (Ctrl+Enter); returns to it on Esc, Up on the first fields, or
// after an instrument was chosen for a track that had one.
void TrackSettingsMode(Editor& editor);

}  // namespace editor
