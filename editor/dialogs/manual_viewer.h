// The manual viewer: the program's pages, turned with the cursor keys.
#pragma once

namespace editor {

struct Editor;

// Shows the page last read (the first at the first viewing) until Esc; the timer is off while it
// is open.
void ManualViewer(Editor& editor);

}  // namespace editor
