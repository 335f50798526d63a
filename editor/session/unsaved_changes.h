// Whether the soundtrack in memory holds work its file does not: what Exit! would lose, shown
// as the window title's mark. A load and a save make the two agree, and so does an erase (the
// empty soundtrack has nothing to lose); any change of a byte or a pattern block, and a
// soundtrack brought back by undo or from the journal, make them differ.
#pragma once

#include "editor/song_edit.h"

namespace editor {

class UnsavedChanges : public SongEditListener {
 public:
  bool Unsaved() const { return unsaved_; }

  void ActionBegun(EditAction action) override { action_ = action; }
  void ActionEnded() override { action_ = EditAction::None; }
  void ByteChanged(const SongPlace& place, uint8_t before, uint8_t after) override;
  void PatternAllocated(int) override { unsaved_ = true; }
  void PatternReleased(int) override { unsaved_ = true; }
  void SongReplacing(EditAction action) override { replacing_ = action; }
  void SongReplaced() override;
  void SongSaved() override { unsaved_ = false; }

 private:
  bool unsaved_ = false;
  EditAction action_ = EditAction::None;
  EditAction replacing_ = EditAction::None;
};

}  // namespace editor
