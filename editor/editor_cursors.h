// The editors' cursor records, shared by the key loops, the views and the timer interrupt,
// which moves them in trace mode. Single bytes, written in single stores.
#pragma once

#include <cstdint>

namespace editor {

struct StructureEditorState {
  uint8_t orderTop = 0;     // entry in the top line of the eight-line structure view, 0..120
  uint8_t orderRow = 0;     // line of the cursor, 0..7
  uint8_t orderColumn = 0;  // 0 pattern column, 1 transpose column
  uint8_t showStructureCursor = 0;
  uint8_t structureDrawing = 0;  // set while the key loop draws the structure view itself
};

struct PatternEditorState {
  uint8_t shownPattern = 0;
  uint8_t firstTrack = 0;
  uint8_t cursorColumn = 0;
  uint8_t cursorRow = 0;
  uint8_t blockPattern = 0;
  uint8_t blockTrack = 0;
  uint8_t blockStart = 0;
  uint8_t blockEnd = 0;
  uint8_t marking = 0;
  uint8_t octave = 0;
  uint8_t settingsField = 0;
  uint8_t traceMode = 0;  // the cursors follow the music while it plays
  uint8_t showCellCursor = 0;
  uint8_t showSettingsCursor = 0;
  uint8_t drawing = 0;  // set while the key loop draws the pattern view itself
};

}  // namespace editor
