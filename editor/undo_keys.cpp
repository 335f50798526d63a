#include "editor/undo_keys.h"

#include <cstring>
#include <initializer_list>

#include "editor/editor.h"
#include "editor/screen_cells.h"
#include "player/live_displays.h"

namespace editor {

namespace {

constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kCtrlY = 0x19;
// The illegal-jump line of the player's message area, in the panel's own colour so that it
// does not read as an error.
constexpr int kMessageRow = player::kIllegalJumpRow, kMessageColumn = player::kIllegalJumpColumn;
constexpr int kMessageWidth = int(player::kBlankMessage.size());
constexpr uint8_t kMessageAttribute = 0x70;

// The parts one after another, cut at the line's width, blanks to its end.
void ShowParts(Editor& editor, std::initializer_list<const char*> parts) {
  char text[kMessageWidth + 1];
  std::memset(text, ' ', kMessageWidth);
  text[kMessageWidth] = 0;
  size_t at = 0;
  for (const char* part : parts) {
    for (; *part && at < size_t(kMessageWidth); ++part) text[at++] = *part;
  }
  ScreenCells cells(editor.machine.memory);
  for (int i = 0; i < kMessageWidth; ++i)
    cells.Put(kMessageColumn + i, kMessageRow, uint8_t(text[i]), kMessageAttribute);
}

void ShowMessage(Editor& editor, const char* verb, EditAction action) {
  ShowParts(editor, {verb, ActionName(action)});
}

void ShowText(Editor& editor, const char* text) {
  ShowParts(editor, {text});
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
