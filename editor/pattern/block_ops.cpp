/*
 * Marks, copies, transposes and shifts rows around one block, kept in the pattern editor's state
 * as a start row and an end row just past the last. Marking sets its pattern, track and rows,
 * copying moves it onto the copy, and inserting or deleting rows slides its edges along. Cell
 * writes go through the editor's edits between BeginAction and EndAction, so one key press forms
 * one action.
 */
#include "editor/pattern/block_ops.h"

#include <algorithm>
#include <array>
#include <utility>

#include "editor/editor.h"
#include "editor/pattern/cursor_place.h"

namespace editor {

namespace {

bool BlockEmpty(const editor::PatternEditorState& state) {
  // A start that meets or passes the end counts as empty, so the initial 0 and 0 is no block.
  return state.blockStart >= state.blockEnd;
}

// A block begins again at the cursor when no marking run is going on; otherwise only a press in
// the block's own track extends it.
bool StartOrContinueBlock(Editor& editor) {
  editor::PatternEditorState& state = editor.pattern;
  int track = CursorTrack(state);
  int row = CursorRow(state);
  if (!state.marking) {
    state.marking = 1;
    state.blockPattern = state.shownPattern;
    state.blockTrack = uint8_t(track);
    state.blockStart = uint8_t(row);
    state.blockEnd = uint8_t(row + 1);
    return true;
  }
  return state.blockTrack == track;
}

}  // namespace

void ExtendBlockDown(Editor& editor) {
  editor::PatternEditorState& state = editor.pattern;
  // Read before the call below, which sets marking itself; a first press already has its one row.
  // From row 4, two presses give start 4, end 5, then start 4, end 6, with the cursor on row 6.
  bool started = !state.marking;
  if (!StartOrContinueBlock(editor)) return;
  int row = CursorRow(state);
  if (!started) state.blockEnd = uint8_t(row + 1);
  if (row < kLastRow) state.cursorRow = uint8_t(row + 1);
}

void ExtendBlockUp(Editor& editor) {
  editor::PatternEditorState& state = editor.pattern;
  bool started = !state.marking;
  if (!StartOrContinueBlock(editor)) return;
  int row = CursorRow(state);
  // Upwards the start follows the cursor and the end stays: from row 4, two presses give start 3,
  // end 5.
  if (!started) state.blockStart = uint8_t(row);
  if (row > 0) state.cursorRow = uint8_t(row - 1);
}

void CopyBlock(Editor& editor) {
  editor::PatternEditorState& state = editor.pattern;
  const song::Soundtrack& song = editor.soundtrack;
  // A block whose pattern went with the last soundtrack is as good as empty.
  if (BlockEmpty(state) || !PatternExists(song, state.blockPattern)) return;
  int pattern = state.shownPattern;
  if (!PatternExists(song, pattern)) return;
  int track = CursorTrack(state);
  int row = CursorRow(state);
  int sourceTrack = state.blockTrack & (song::kTracks - 1);
  int sourceStart = std::min<int>(state.blockStart, song::kRows);
  int sourceEnd = std::min<int>(state.blockEnd, song::kRows);
  // Clipped to the block and to the rows left below the cursor, so a copy near the bottom drops
  // what does not fit.
  int count = std::min(sourceEnd - sourceStart, song::kRows - row);

  // Read the whole block before writing: a destination that overlaps the block below its first
  // row then gets the block as it was, not rows the copy has already overwritten.
  std::array<song::Cell, song::kRows> cells;
  song::ConstPatternView source =
      song.Pattern(std::as_const(editor.machine.memory), state.blockPattern);
  for (int i = 0; i < count; ++i) cells[i] = source.CellAt(sourceTrack, sourceStart + i);
  editor.edits.BeginAction(EditAction::BlockCopied);
  for (int i = 0; i < count; ++i) editor.edits.SetCell(pattern, track, row + i, cells[i]);
  editor.edits.EndAction();

  state.blockTrack = uint8_t(track);
  state.blockStart = uint8_t(row);
  state.blockEnd = uint8_t(row + count);
  state.blockPattern = uint8_t(pattern);
  // The cursor lands just below the copy, so the same key again lays the next one after it: rows
  // 10 to 13 copied to row 20 leave start 20, end 24 and the cursor on 24.
  state.cursorRow = uint8_t(std::min(row + count, kLastRow));
}

void TransposeBlock(Editor& editor, int semitones) {
  const editor::PatternEditorState& state = editor.pattern;
  int pattern = state.shownPattern;
  if (!PatternExists(editor.soundtrack, pattern)) return;
  int track = CursorTrack(state);
  int first = 0;
  int end = song::kRows;
  if (state.blockTrack == track && !BlockEmpty(state) && state.blockPattern == pattern) {
    first = state.blockStart;
    end = std::min<int>(state.blockEnd, song::kRows);
  }
  song::ConstPatternView cells =
      editor.soundtrack.Pattern(std::as_const(editor.machine.memory), pattern);
  editor.edits.BeginAction(EditAction::Transposed);
  for (int row = first; row < end; ++row) {
    uint8_t note = cells.Note(track, row);
    if (!song::IsNote(note)) continue;  // empty cells, cuts and stray bytes stay
    int moved = note + semitones;
    // A note that would leave the range stays while the others move, so transposing up and back
    // down need not restore the intervals.
    if (moved < song::kNoteLowest || moved > song::kNoteHighest) continue;
    editor.edits.SetNote(pattern, track, row, uint8_t(moved));
  }
  editor.edits.EndAction();
}

namespace {

void InsertRowInTrack(Editor& editor, int pattern, int track, int row) {
  editor::PatternEditorState& state = editor.pattern;
  // The block follows its rows in whichever pattern it lies.
  if (state.blockTrack == track) {
    // An edge moves only when it lies below the row: inserting at row 10 turns start 10, end 14
    // into 10 and 15, and the new row joins the block.
    if (state.blockStart > row && state.blockStart < song::kRows) ++state.blockStart;
    if (state.blockEnd > row && state.blockEnd < song::kRows) ++state.blockEnd;
  }
  song::ConstPatternView cells =
      editor.soundtrack.Pattern(std::as_const(editor.machine.memory), pattern);
  // Bottom up, because the view reads the memory the edits write: each row is read before it is
  // overwritten. The last row's old cell drops out.
  for (int r = kLastRow; r > row; --r)
    editor.edits.SetCell(pattern, track, r, cells.CellAt(track, r - 1));
  editor.edits.SetCell(pattern, track, row, song::Cell{});
}

void DeleteRowInTrack(Editor& editor, int pattern, int track, int row) {
  editor::PatternEditorState& state = editor.pattern;
  if (state.blockTrack == track) {
    // An edge below the row is at least 1, so it cannot wrap. Deleting row 10 from start 10, end
    // 11 leaves 10 and 10, an empty block.
    if (state.blockStart > row) --state.blockStart;
    if (state.blockEnd > row) --state.blockEnd;
  }
  song::ConstPatternView cells =
      editor.soundtrack.Pattern(std::as_const(editor.machine.memory), pattern);
  // Top down, the reverse of insertion, for the same reason.
  for (int r = row; r < kLastRow; ++r)
    editor.edits.SetCell(pattern, track, r, cells.CellAt(track, r + 1));
  editor.edits.SetCell(pattern, track, kLastRow, song::Cell{});
}

// The frame Ins and Del share: the cursor's row in its track or in all 32, as one action.
void ShiftRows(Editor& editor, bool allTracks, EditAction action,
               void (*inTrack)(Editor&, int pattern, int track, int row)) {
  const editor::PatternEditorState& state = editor.pattern;
  int pattern = state.shownPattern;
  if (!PatternExists(editor.soundtrack, pattern)) return;
  int row = CursorRow(state);
  editor.edits.BeginAction(action);
  if (allTracks) {
    // The block's edges shift just once, in the pass for its own track.
    for (int track = 0; track < song::kTracks; ++track) inTrack(editor, pattern, track, row);
  } else {
    inTrack(editor, pattern, CursorTrack(state), row);
  }
  editor.edits.EndAction();
}

}  // namespace

void InsertRow(Editor& editor, bool allTracks) {
  ShiftRows(editor, allTracks, EditAction::RowInserted, InsertRowInTrack);
}

void DeleteRow(Editor& editor, bool allTracks) {
  ShiftRows(editor, allTracks, EditAction::RowDeleted, DeleteRowInTrack);
}

}  // namespace editor
