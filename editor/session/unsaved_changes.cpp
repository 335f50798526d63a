#include "editor/session/unsaved_changes.h"

namespace editor {

void UnsavedChanges::ByteChanged(const SongPlace&, uint8_t, uint8_t) {
  // Playing the shown pattern writes the player's scratch entry, not the user's work.
  if (action_ == EditAction::PatternPlaySlot) return;
  unsaved_ = true;
}

void UnsavedChanges::SongReplaced() {
  // An undone load or erase returns the edits made before it, which no file holds.
  unsaved_ = replacing_ == EditAction::SongRestored;
  replacing_ = EditAction::None;
}

}  // namespace editor
