// The DOS shell of the main menu: the command interpreter runs with the music and the timer
// stopped, and the editor's screen is built again when it returns.
#pragma once

namespace editor {

struct Editor;

void DosShell(Editor& editor);

}  // namespace editor
