/*
 * Moves the cell cursor by rewriting the shared cursor record, reading it through the clamping
 * helpers. Vertical moves stop at the first and last row; sideways moves scroll the view by one
 * track at its edges and stop at the outermost tracks.
 */
#include "editor/pattern/cell_cursor.h"

#include "editor/editor.h"
#include "editor/pattern/cursor_place.h"

namespace editor {

void CellCursorDown(Editor& editor) {
  if (TraceFollows(editor)) return;
  editor::PatternEditorState& state = editor.pattern;
  // Ending the run here makes the next Shift press start a new block instead of stretching the old
  // one.
  state.marking = 0;
  if (CursorRow(state) < kLastRow) state.cursorRow = uint8_t(CursorRow(state) + 1);
}

void CellCursorUp(Editor& editor) {
  if (TraceFollows(editor)) return;
  editor::PatternEditorState& state = editor.pattern;
  state.marking = 0;
  if (CursorRow(state) > 0) state.cursorRow = uint8_t(CursorRow(state) - 1);
}

void CellCursorRight(Editor& editor) {
  editor::PatternEditorState& state = editor.pattern;
  // Unlike the row moves, this works while the music is followed and leaves a marking run going.
  if (CursorColumn(state) < kLastCursorColumn) {
    state.cursorColumn = uint8_t(CursorColumn(state) + 1);
  } else if (FirstTrack(state) < kLastFirstTrack) {
    state.firstTrack = uint8_t(FirstTrack(state) + 1);
    state.cursorColumn = uint8_t(kLastCursorColumn - 4);  // speed digit of the new last track
  }
}

void CellCursorLeft(Editor& editor) {
  editor::PatternEditorState& state = editor.pattern;
  if (CursorColumn(state) > 0) {
    state.cursorColumn = uint8_t(CursorColumn(state) - 1);
  } else if (FirstTrack(state) > 0) {
    state.firstTrack = uint8_t(FirstTrack(state) - 1);
    state.cursorColumn = uint8_t(CellPosition::Note);  // note of the new first track
  }
}

}  // namespace editor
