/*
 * Reads and writes one setting of the cursor's track in the shown pattern, each write going
 * through the edit layer as an action of its own, and finds the highest instrument number that may
 * be chosen.
 */
#include "editor/track_settings/settings_edit.h"

#include "editor/editor.h"
#include "editor/pattern/track_steps.h"
#include "editor/track_settings/settings_lists.h"

namespace editor {

uint8_t CurrentSetting(const Editor& editor, SettingsField field) {
  return editor.soundtrack.header.setting(SettingOf(field), editor.pattern.shownPattern,
                                          CursorTrack(editor));
}

void WriteCurrentSetting(Editor& editor, SettingsField field, uint8_t value) {
  editor.edits.BeginAction(EditAction::TrackSetting);
  editor.edits.SetTrackSetting(SettingOf(field), editor.pattern.shownPattern, CursorTrack(editor),
                               value);
  editor.edits.EndAction();
}

int LastInstrument(const Editor& editor) {
  // Start-up makes the two agree; the list's own length bounds every index all the same.
  const int listLast = InstrumentListOf(editor.midiMode.instrumentSet).count - 1;
  const int last = editor.midiMode.highestInstrument;
  // The smaller bound wins: with 128 entries in the list, a highest instrument of 200 gives 127.
  return last < listLast ? last : listLast;
}

}  // namespace editor
