// The main menu and its dialogs: load, save, the reverb and chorus types, volume, the manual,
// the shell and exit.
#pragma once

namespace editor {

struct Editor;

// Entered from the structure editor on Esc; returns to the top of the main loop, or ends the
// program through Shutdown.
void MainMenu(Editor& editor);

}  // namespace editor
