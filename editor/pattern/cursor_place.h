// Where the pattern editor's cursor stands: its track, its position in the cell, and whether
// the pattern it names has a block to read and write.
#pragma once

#include <cstdint>

#include "editor/editor_cursors.h"
#include "editor/pattern/track_steps.h"
#include "song/soundtrack.h"

namespace editor {

inline constexpr int kCellPositions = kTrackColumns;  // speed, command, parameter digits, note
inline constexpr int kLastRow = song::kRows - 1;

enum class CellPosition : uint8_t { Speed = 0, Command, ParameterHigh, ParameterLow, Note };

// The cursor record is shared with the timer tick and a loaded file's leftovers; every reader
// goes through these so that no index leaves the pattern.
inline int FirstTrack(const editor::PatternEditorState& state) {
  return state.firstTrack > kLastFirstTrack ? kLastFirstTrack : state.firstTrack;
}
inline int CursorColumn(const editor::PatternEditorState& state) {
  return state.cursorColumn > kLastCursorColumn ? kLastCursorColumn : state.cursorColumn;
}
inline int CursorRow(const editor::PatternEditorState& state) {
  return state.cursorRow & kLastRow;
}
inline int VisibleTrack(const editor::PatternEditorState& state) {
  return CursorColumn(state) / kCellPositions;
}
inline int CursorTrack(const editor::PatternEditorState& state) {
  return FirstTrack(state) + VisibleTrack(state);
}
inline CellPosition Position(const editor::PatternEditorState& state) {
  return CellPosition(CursorColumn(state) % kCellPositions);
}

// A pattern number names a block only below the pattern count and while that block exists.
inline bool PatternExists(const song::Soundtrack& song, int pattern) {
  return pattern >= 0 && pattern < song::kPatterns && pattern < song.header.patternCount() &&
         song.patternTable[pattern] != 0;
}

}  // namespace editor
