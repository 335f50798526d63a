#include "editor/session/undo_keys.h"

#include "editor/editor.h"

namespace editor {

namespace {

constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kCtrlY = 0x19;

void ShowMessage(Editor& editor, const char* verb, EditAction action) {
  editor.messages.Show({verb, ActionName(action)});
}

void ShowText(Editor& editor, const char* text) {
  editor.messages.Show({text});
}

// An effect type is a setting of the synthesizer as well as a byte of the soundtrack: the type
// the soundtrack holds after the step is sent again, as choosing it from its list does.
void SendEffectType(Editor& editor, EditAction action) {
  if (action == EditAction::ReverbType)
    editor.player.port.SendReverbType(editor.soundtrack.header.reverbType());
  if (action == EditAction::ChorusType)
    editor.player.port.SendChorusType(editor.soundtrack.header.chorusType());
}

}  // namespace

void ShowOwnMessage(Editor& editor, const char* text) {
  ShowText(editor, text);
}

bool UndoKey(Editor& editor, const pc::BiosKey& key, UndoScope scope) {
  EditAction action = EditAction::None;
  bool contentsOnly = scope == UndoScope::PatternContents;
  // A step that adds, removes or replaces patterns is the structure editor's to take back: the
  // key is not lost in silence, the message area says where it works.
  if (key.character == kCtrlZ && contentsOnly && editor.history.NextUndoReshapes()) {
    ShowText(editor, "Undo in the structure editor");
    return true;
  }
  if (key.character == kCtrlY && contentsOnly && editor.history.NextRedoReshapes()) {
    ShowText(editor, "Redo in the structure editor");
    return true;
  }
  if (key.character == kCtrlZ && editor.history.Undo(action)) {
    ShowMessage(editor, "Undone: ", action);
    SendEffectType(editor, action);
    return true;
  }
  if (key.character == kCtrlY && editor.history.Redo(action)) {
    ShowMessage(editor, "Redone: ", action);
    SendEffectType(editor, action);
    return true;
  }
  return false;
}

}  // namespace editor
