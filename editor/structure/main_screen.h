// The main screen: its fixed boxes and labels, the song information and the eight-line
// structure view.
#pragma once

namespace editor {

struct Editor;

// The five frames with their labels; at start-up and after the DOS shell.
void DrawMainFrames(Editor& editor);
// File name and size, effect types, title, composer, date and free memory.
void DrawSongInfo(Editor& editor);
// The structure lines with the playing highlight and the cursor. Runs from the timer interrupt
// too: it writes the text page only, and never a cell of a box drawn over it.
void DrawStructureView(Editor& editor);

}  // namespace editor
