/*
 * Runs the settings mode as a loop of its own: draw the pattern view, wait for a key, act on it,
 * until a handler answers Leave. The position is kept in two places, the pattern cursor's column
 * for the track and settingsField for the field within it. Keys change a setting by reading its
 * byte, passing it through the field arithmetic and writing it back, or by opening a list.
 * Handlers don't redraw, because the next pass of the loop does.
 */
#include "editor/track_settings/track_settings.h"

#include "editor/dialogs/fast_help.h"
#include "editor/dialogs/mixer_panel.h"
#include "editor/editor.h"
#include "editor/editor_keys.h"
#include "editor/pattern/note_preview.h"
#include "editor/pattern/pattern_play.h"
#include "editor/pattern/pattern_view.h"
#include "editor/pattern/track_steps.h"
#include "editor/playback.h"
#include "editor/session/undo_keys.h"
#include "editor/track_settings/settings_edit.h"
#include "editor/track_settings/settings_fields.h"
#include "editor/track_settings/settings_lists.h"
#include "song/cell_encoding.h"

namespace editor {

namespace {

constexpr uint8_t kCharGrave = 96;

// What a key handler tells the loop; Leave ends the mode after that key.
enum class Pass : uint8_t { Stay, Leave };

SettingsField Field(const Editor& editor) {
  return SettingsField(editor.pattern.settingsField);
}

// Rebuilds the column from the visible track alone, so whatever position the cursor had inside the
// track is dropped.
void PutOnNote(Editor& editor) {
  editor.pattern.cursorColumn = uint8_t(VisibleTrack(editor) * kTrackColumns + kNotePosition);
}

// The next-track step of Right and of Tab: from the note position, as Tab in the cell mode.
void StepToNextTrack(Editor& editor) {
  PutOnNote(editor);
  NextTrack(editor);
}

// The previous-track step of Left starts from position 0, so that in the first visible track the
// cursor stays there while the view scrolls back.
void StepToPreviousTrackFromStart(Editor& editor) {
  editor.pattern.cursorColumn = uint8_t(VisibleTrack(editor) * kTrackColumns);
  PreviousTrack(editor);
}

void ChangeField(Editor& editor, uint8_t value) {
  WriteCurrentSetting(editor, Field(editor), value);
}

// Right walks the fields in screen order, row by row, on into the next track.
void Right(Editor& editor) {
  uint8_t& field = editor.pattern.settingsField;
  // Even fields are the left column and odd ones the right, with 4 alone on the last row.
  switch (field) {
    case 0:
    case 2:
      ++field;
      break;
    case 1:
    case 3:
      // Back to the left field of the same row, now in the next track: Chorus (3) goes on to
      // Reverb (2).
      --field;
      StepToNextTrack(editor);
      break;
    default:
      StepToNextTrack(editor);
      break;
  }
}

void Left(Editor& editor) {
  uint8_t& field = editor.pattern.settingsField;
  switch (field) {
    case 1:
    case 3:
      --field;
      break;
    case 0:
    case 2:
      // The mirror of Right: the previous track is entered at the right field of the same row, so
      // Instrument (0) goes to Velocity (1).
      ++field;
      StepToPreviousTrackFromStart(editor);
      break;
    default:
      // Pan has no neighbour in its row, so the field stays Pan and just the track changes.
      StepToPreviousTrackFromStart(editor);
      break;
  }
}

Pass ExtendedKey(Editor& editor, uint8_t scan) {
  editor::PatternEditorState& state = editor.pattern;
  switch (scan) {
    case ui::kScanDown:
      state.settingsField = uint8_t(FieldBelow(state.settingsField));
      break;
    case ui::kScanUp: {
      const int above = FieldAbove(state.settingsField);
      // Has to be caught before the cast below, which would turn -1 into 255.
      if (above < 0) return Pass::Leave;
      state.settingsField = uint8_t(above);
      break;
    }
    case ui::kScanRight:
      if (ShiftHeld(editor)) {
        NextPattern(editor);
      } else {
        Right(editor);
      }
      break;
    case ui::kScanLeft:
      if (ShiftHeld(editor)) {
        PreviousPattern(editor);
      } else {
        Left(editor);
      }
      break;
    case kScanShiftTab:
      // Unlike Left, this starts from the note position and keeps the field.
      PutOnNote(editor);
      PreviousTrack(editor);
      break;
    case kScanF1:
      PlayOrStopPattern(editor);
      break;
    case kScanF2:
      ResumePlayback(editor);
      break;
    default:
      break;  // Home, End, PgUp, PgDn, Ins, Del and the other function keys do nothing here
  }
  return Pass::Stay;
}

// A Leave can come just from the instrument list; value lists keep the mode open whatever was
// chosen.
Pass ListOfField(Editor& editor, SettingsField field) {
  if (field == SettingsField::Instrument) {
    return ChooseInstrument(editor) == AfterList::BackToCellMode ? Pass::Leave : Pass::Stay;
  }
  ChooseValueRange(editor, field);
  return Pass::Stay;
}

Pass CharacterKey(Editor& editor, uint8_t character) {
  // Digits go first: a character HexKeyValue accepts is typed into the field and never reaches the
  // commands below.
  const int digit = HexKeyValue(character);
  if (digit >= 0) {
    ChangeField(editor, EnterDigit(Field(editor), CurrentSetting(editor, Field(editor)), digit));
    return Pass::Stay;
  }
  switch (character) {
    case ui::kCharEsc:
      return Pass::Leave;
    case '?':
      FastHelp(editor, HelpScreen::Settings);
      break;
    case kCharGrave:
      MixerPanel(editor);
      break;
    case 'I':
      // The letters name their field directly and leave settingsField alone, so the cursor stays
      // where it was after the list closes.
      return ListOfField(editor, SettingsField::Instrument);
    case 'V':
      return ListOfField(editor, SettingsField::Velocity);
    case 'R':
      return ListOfField(editor, SettingsField::Reverb);
    case 'C':
      return ListOfField(editor, SettingsField::Chorus);
    case 'P':
      return ListOfField(editor, SettingsField::Pan);
    case 'D':
      ChooseDrumSet(editor);
      break;
    case ui::kCharEnter:
      return ListOfField(editor, Field(editor));
    case '-':
      ChangeField(editor, StepDown(Field(editor), CurrentSetting(editor, Field(editor))));
      break;
    case '+':
      ChangeField(editor, StepUp(Field(editor), CurrentSetting(editor, Field(editor)),
                                 uint8_t(LastInstrument(editor))));
      break;
    case '\\': {
      // Works on the velocity whichever field the cursor is on. The exclusive or flips the star
      // and keeps the value, so a second press restores the byte.
      const uint8_t velocity = CurrentSetting(editor, SettingsField::Velocity);
      WriteCurrentSetting(editor, SettingsField::Velocity,
                          uint8_t(velocity ^ song::kVelocityStarFlag));
      break;
    }
    case kCharTab:
      StepToNextTrack(editor);
      break;
    default:
      // Characters without a meaning here go on to the mute keys.
      MuteKey(editor, character);
      break;
  }
  return Pass::Stay;
}

}  // namespace

void TrackSettingsMode(Editor& editor) {
  editor::PatternEditorState& state = editor.pattern;
  PutOnNote(editor);
  ReleasePreviewNote(editor);
  // The settings cursor takes over from the other two, so their flags go down before the first
  // drawing.
  state.showCellCursor = 0;
  editor.structure.showStructureCursor = 0;
  state.showSettingsCursor = 1;
  state.settingsField = 0;

  for (;;) {
    editor.traceFollows = TraceFollows(editor);
    state.drawing = 1;
    DrawPatternView(editor);
    state.drawing = 0;
    const pc::BiosKey key = editor.toolkit.ReadKey();
    // Tried before the mode's own keys. A key it handles goes no further, and the continue redraws
    // the view with the restored contents.
    if (UndoKey(editor, key, UndoScope::PatternContents)) continue;
    // The BIOS marks keys without a character by 0, or by 0xE0 for the separate cursor keys of
    // enhanced keyboards; their scan code tells which key it was.
    const bool extended = key.character == 0 || key.character == 0xE0;
    const Pass pass =
        extended ? ExtendedKey(editor, key.scan) : CharacterKey(editor, key.character);
    if (pass == Pass::Leave) break;
  }
  // The cell mode shows its own cursor again on its next pass.
  state.showSettingsCursor = 0;
}

}  // namespace editor
