// The structure editor: the editor's home screen and its main loop.
#pragma once

#include <cstdint>

#include "pc/keyboard.h"

namespace editor {

struct Editor;

// Entered once from start-up; left only through Shutdown.
[[noreturn]] void MainLoop(Editor& editor);

// One key of the structure editor. False when the key does nothing here (not a key of the
// screen, or refused by its condition), so the loop waits for the next one without a redraw.
bool StructureKey(Editor& editor, const pc::BiosKey& key);

// A Shift key is down at this moment (the BIOS's extended shift state).
bool ShiftHeld(const Editor& editor);

// Hands the player the soundtrack and starts it at `entry` (the structure's own playback, or the
// pattern editor's through the pattern-play slot); `follow` 0 repeats that one entry's pattern.
void StartPlayback(Editor& editor, int entry, uint16_t follow = 1);
// F2: continues where the player stopped, when it has played this soundtrack at all.
void ResumePlayback(Editor& editor);

}  // namespace editor
