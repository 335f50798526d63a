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

}  // namespace editor
