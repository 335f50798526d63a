// Start-up and the orderly end of the editor program, and the new soundtrack that both the start
// and the structure editor's erase make.
#pragma once

#include "song/soundtrack.h"

namespace editor {

struct Editor;

// The program entry: runs start-up and the structure editor's main loop. Never returns.
[[noreturn]] void Startup(Editor& editor);
// The orderly end: stops the player, frees the soundtrack, restores the timer, the video mode
// and the verify flag, says goodbye. Never returns.
[[noreturn]] void Shutdown(Editor& editor);
// The editor's 80x50 text screen with its title bar.
void SetupTextScreen(Editor& editor);
// Creates the empty soundtrack; stops the player and resets the editors around it.
void NewSong(Editor& editor);
// What a new or loaded soundtrack asks of the editor: the player stopped and its preview note
// released, the mutes cleared, the cursors and octave reset. For LoadSoundtrack too.
song::NewSongHooks NewSongHooks(Editor& editor);

}  // namespace editor
