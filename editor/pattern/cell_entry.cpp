/*
 * Turns keys and list choices into edits of the cell under the cursor. Each entry first takes a
 * copy of that cell and its place, and gives up if the shown pattern has no block; it then writes
 * through the editor's edits as one action. Notes, continues and cuts step the cursor down, digits
 * move it according to their position, and a list choice leaves it where it is.
 */
#include "editor/pattern/cell_entry.h"

#include <string>

#include "editor/editor.h"
#include "editor/pattern/cell_cursor.h"
#include "editor/pattern/cursor_place.h"
#include "editor/pattern/note_preview.h"
#include "song/cell_encoding.h"

namespace editor {

namespace {

// The cell under the cursor, in a pattern that has a block (the editor enters no other).
struct CursorCell {
  int pattern;
  int track;
  int row;
  song::Cell cell;
};

bool CellUnderCursor(Editor& editor, CursorCell& out) {
  const editor::PatternEditorState& state = editor.pattern;
  out.pattern = state.shownPattern;
  if (!PatternExists(editor.soundtrack, out.pattern)) return false;
  out.track = CursorTrack(state);
  out.row = CursorRow(state);
  // A copy, so later edits do not change the old values that the callers combine with new digits.
  out.cell =
      editor.soundtrack.Pattern(editor.machine.memory, out.pattern).CellAt(out.track, out.row);
  return true;
}

// A note key once its note is known: write it, let it sound unless the music plays, step down.
void WriteNote(Editor& editor, const CursorCell& at, uint8_t note) {
  editor.edits.BeginAction(EditAction::Note);
  editor.edits.SetNote(at.pattern, at.track, at.row, note);
  editor.edits.EndAction();
  if (!editor.player.Playing()) PreviewNote(editor, at.track, note);
  // Moves last, once the write and the preview have used the old place. The step also ends a
  // marking run, and does nothing while the cursor follows the music.
  CellCursorDown(editor);
}

// A pick list's items: each followed by a 0 byte, the list ended by 0xFF.
std::string ItemList(const std::array<std::string_view, song::kDigitCount>& labels) {
  std::string items;
  for (std::string_view label : labels) items.append(label).push_back('\0');
  // The items hold zero bytes themselves, so a single zero cannot end the list.
  items.push_back(char(0xFF));
  return items;
}

const char* SpeedList() {
  // Static, so the pointer handed to the pick list stays valid and the text is built once, on
  // first use.
  static const std::string items = ItemList(song::kSpeedLabels);
  return items.data();
}

const char* CommandList() {
  static const std::string items = ItemList(song::kCommandLabels);
  return items.data();
}

constexpr char kValueList[] =
    "Value 00-0F\0Value 10-1F\0Value 20-2F\0Value 30-3F\0Value 40-4F\0Value 50-5F\0"
    "Value 60-6F\0Value 70-7F\0\xFF";

constexpr int kListRows = 17;
constexpr uint8_t kBarAttribute = 0x7F;

}  // namespace

void EnterNote(Editor& editor, int key) {
  song::MadeNote made = song::MakeNote(editor.pattern.octave, key);
  // A key beyond the note range writes nothing and leaves the cursor where it is.
  if (made.outOfRange) return;
  CursorCell at;
  if (!CellUnderCursor(editor, at)) return;
  WriteNote(editor, at, made.value);
}

// The note is not checked here: the caller must keep it in range.
void EnterNoteValue(Editor& editor, uint8_t note) {
  CursorCell at;
  if (!CellUnderCursor(editor, at)) return;
  WriteNote(editor, at, note);
}

void OctaveKey(Editor& editor, int octave) {
  // Set before any check, so the new octave holds for later note keys even when the cell has no
  // note to move.
  editor.pattern.octave = uint8_t(octave);
  CursorCell at;
  if (!CellUnderCursor(editor, at) || !song::IsNote(at.cell.note)) return;
  // Keeps the semitone and changes the octave: a G in octave 3 becomes the G of octave 5 on key 5.
  song::MadeNote made = song::MakeNote(octave, song::NoteSemitone(at.cell.note));
  if (made.outOfRange) return;
  WriteNote(editor, at, made.value);
}

void ContinueNote(Editor& editor) {
  // Comes before the pattern check, so the preview ends even where there is no cell to write.
  ReleasePreviewNote(editor);
  CursorCell at;
  if (!CellUnderCursor(editor, at)) return;
  editor.edits.BeginAction(EditAction::CutOrClear);
  editor.edits.SetNote(at.pattern, at.track, at.row, song::kNoteEmpty);
  editor.edits.EndAction();
  CellCursorDown(editor);
}

void CutNote(Editor& editor) {
  CursorCell at;
  if (!CellUnderCursor(editor, at)) return;
  editor.edits.BeginAction(EditAction::CutOrClear);
  editor.edits.SetNote(at.pattern, at.track, at.row, song::kNoteCut);
  editor.edits.EndAction();
  CellCursorDown(editor);
}

// The digit must be 0 to 15, since a larger one would spill into the neighbouring half of the
// byte. The effect byte holds the speed in its high half and the command in its low half: digit 5
// at the speed position turns 0x3A into 0x5A.
void EnterCellDigit(Editor& editor, uint8_t digit) {
  CursorCell at;
  if (!CellUnderCursor(editor, at)) return;
  SongEdit& edits = editor.edits;
  uint8_t effect = at.cell.effect;
  uint8_t parameter = at.cell.parameter;
  edits.BeginAction(EditAction::CellValue);
  switch (Position(editor.pattern)) {
    case CellPosition::Speed:
      edits.SetEffect(at.pattern, at.track, at.row, uint8_t(digit << 4 | (effect & 0x0F)));
      break;
    case CellPosition::Command:
      edits.SetEffect(at.pattern, at.track, at.row, uint8_t((effect & 0xF0) | digit));
      // Typing command 0 clears the parameter whatever the speed digit is, while the list below
      // does so only when the speed is 0 too.
      if (digit == 0) edits.SetParameter(at.pattern, at.track, at.row, 0);
      break;
    case CellPosition::ParameterHigh:
      edits.SetParameter(at.pattern, at.track, at.row, uint8_t(digit << 4 | (parameter & 0x0F)));
      break;
    case CellPosition::ParameterLow:
      edits.SetParameter(at.pattern, at.track, at.row, uint8_t((parameter & 0xF0) | digit));
      break;
    case CellPosition::Note:
      break;
  }
  edits.EndAction();
  CellPosition position = Position(editor.pattern);
  // With no command there is no parameter to type, so the cursor goes to the next row instead of
  // the parameter digits. After a speed or low parameter digit it stays put.
  if (position == CellPosition::Command && digit == 0) {
    CellCursorDown(editor);
  } else if (position == CellPosition::Command || position == CellPosition::ParameterHigh) {
    // The cursor stays in the cell, so no track scrolls; the move ends a marking run.
    editor.pattern.cursorColumn = uint8_t(CursorColumn(editor.pattern) + 1);
    editor.pattern.marking = 0;
  }
}

void PickCellValue(Editor& editor) {
  ReleasePreviewNote(editor);
  // Taken before a list opens, so the choice goes into this cell even if trace mode moves the
  // cursor meanwhile.
  CursorCell at;
  if (!CellUnderCursor(editor, at)) return;
  int v = VisibleTrack(editor.pattern);
  ui::UiToolkit& ui = editor.toolkit;
  SongEdit& edits = editor.edits;
  uint8_t effect = at.cell.effect;
  switch (Position(editor.pattern)) {
    case CellPosition::Speed: {
      uint8_t choice = ui.PickList(
          {7 * v + 4, 24, 0x5F, 0x5F, kBarAttribute, kListRows, SpeedList(), at.cell.Speed(), 0});
      if (choice == ui::kPickCancelled) return;
      edits.BeginAction(EditAction::CellValue);
      edits.SetEffect(at.pattern, at.track, at.row, uint8_t(choice << 4 | (effect & 0x0F)));
      edits.EndAction();
      break;
    }
    case CellPosition::Command: {
      uint8_t choice = ui.PickList({7 * v + 4, 24, 0x4F, 0x4F, kBarAttribute, kListRows,
                                    CommandList(), at.cell.Command(), 0});
      if (choice == ui::kPickCancelled) return;
      uint8_t chosen = uint8_t((effect & 0xF0) | choice);
      edits.BeginAction(EditAction::CellValue);
      edits.SetEffect(at.pattern, at.track, at.row, chosen);
      // Only a wholly empty effect drops its parameter: a speed digit keeps it.
      if (chosen == 0) edits.SetParameter(at.pattern, at.track, at.row, 0);
      edits.EndAction();
      break;
    }
    case CellPosition::ParameterHigh:
    case CellPosition::ParameterLow: {
      // The list has eight ranges of 16, so the top bit is dropped to find the starting item: 0x9C
      // gives 0x1C, item 1.
      uint8_t choice = ui.PickList({9 * v + 3, 26, 0x1F, 0x1F, kBarAttribute, kListRows, kValueList,
                                    (at.cell.parameter & 0x7F) / 16, 0});
      if (choice == ui::kPickCancelled) return;
      edits.BeginAction(EditAction::CellValue);
      // Stores the start of the range, clearing the low digit: item 3 gives 0x30, and the low
      // digit can then be typed.
      edits.SetParameter(at.pattern, at.track, at.row, uint8_t(16 * choice));
      edits.EndAction();
      break;
    }
    case CellPosition::Note:
      break;
  }
}

}  // namespace editor
