// Ctrl+Z and Ctrl+Y in every editor: undo and redo, with a word in the message area.
#pragma once

#include <cstdint>

#include "pc/keyboard.h"

namespace editor {

struct Editor;

// Where the keys are pressed: the pattern editor and its settings mode leave the undoing of new
// patterns, erases and loads to the structure editor.
enum class UndoScope : uint8_t { Everything, PatternContents };

// True when the key was Ctrl+Z or Ctrl+Y and an action was undone or redone.
bool UndoKey(Editor& editor, const pc::BiosKey& key, UndoScope scope = UndoScope::Everything);

// One of the program's own messages (not the design's) on the player's message line, where the
// undo messages go: the journal's too.
void ShowOwnMessage(Editor& editor, const char* text);

}  // namespace editor
