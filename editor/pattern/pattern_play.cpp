/*
 * Stops a running player, or else writes the shown pattern, untransposed, into the order list's
 * playing slot as one edit action and starts there.
 */
#include "editor/pattern/pattern_play.h"

#include "editor/editor.h"
#include "editor/playback.h"

namespace editor {

void PlayOrStopPattern(Editor& editor) {
  if (editor.player.Playing()) {
    editor.player.Stop();
    return;
  }
  editor.edits.BeginAction(EditAction::PatternPlaySlot);
  editor.edits.SetOrderEntry(song::kPatternPlaySlot, editor.pattern.shownPattern);
  editor.edits.SetOrderTranspose(song::kPatternPlaySlot, 0);
  editor.edits.EndAction();
  StartPlayback(editor, song::kPatternPlaySlot, 0);
}

}  // namespace editor
