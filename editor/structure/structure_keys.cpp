/*
 * Carries out the structure editor's keys on the order list. The cursor is kept as the entry on
 * the top line plus a line from 0 to 7, and moving it writes the editor state directly. Changes to
 * the song go through editor.edits, each between BeginAction and EndAction so that its byte
 * changes form one step. Clearing the soundtrack is the exception: it is announced as a
 * replacement of the whole song.
 */
#include "editor/structure/structure_keys.h"

#include <cstring>

#include "editor/editor.h"
#include "editor/session/startup.h"

namespace editor {

namespace {

constexpr int kLastTopEntry = 120;
constexpr int kLastCursorLine = 7;
// Insertion moves the entries up to this one; entry 127, the pattern-play slot, stays.
constexpr int kLastShiftedEntry = 126;
constexpr uint8_t kTransposeDown = 0x80;

bool IsEnd(uint8_t entry) {
  return entry == song::kOrderStop || entry == song::kOrderGoTo;
}

const song::SongHeader& Header(const Editor& editor) {
  return editor.soundtrack.header;
}

}  // namespace

int CursorEntry(const Editor& editor) {
  return editor.structure.orderTop + editor.structure.orderRow;
}

// Looks for the first Stop or Go To in entries 0 to 126; without one, the last entry counts as the
// end.
int EndOfStructure(const Editor& editor) {
  for (int i = 0; i < song::kOrderEntries - 1; ++i)
    if (IsEnd(Header(editor).orderEntry(i))) return i;
  return song::kOrderEntries - 1;
}

void CursorUp(Editor& editor) {
  editor::StructureEditorState& s = editor.structure;
  if (s.orderRow > 0) {
    --s.orderRow;
  } else if (s.orderTop > 0) {
    --s.orderTop;
  }
}

bool CursorDown(Editor& editor) {
  editor::StructureEditorState& s = editor.structure;
  // The end mark is the lowest place the cursor can go; false tells the caller that it did not
  // move.
  if (IsEnd(Header(editor).orderEntry(CursorEntry(editor)))) return false;
  if (s.orderRow < kLastCursorLine) {
    ++s.orderRow;
  } else if (s.orderTop < kLastTopEntry) {
    ++s.orderTop;
  } else {
    return false;
  }
  // The transpose of an end entry is not shown, so the cursor returns to the name column.
  if (IsEnd(Header(editor).orderEntry(CursorEntry(editor)))) s.orderColumn = 0;
  return true;
}

void CursorHome(Editor& editor) {
  editor.structure.orderTop = 0;
  editor.structure.orderRow = 0;
  editor.structure.orderColumn = 0;
}

void CursorEnd(Editor& editor) {
  int end = EndOfStructure(editor);
  if (end <= kLastCursorLine) {
    editor.structure.orderTop = 0;
    editor.structure.orderRow = uint8_t(end);
  } else {
    editor.structure.orderTop = uint8_t(end - kLastCursorLine);
    editor.structure.orderRow = kLastCursorLine;
  }
  editor.structure.orderColumn = 0;
}

bool EnterDigit(Editor& editor, uint8_t digit) {
  int entry = CursorEntry(editor);
  uint8_t value = Header(editor).orderEntry(entry);
  uint8_t transpose = Header(editor).orderTranspose(entry);
  if (editor.structure.orderColumn == 1) {
    // The digit is shifted in from the right and six bits are kept, with the sign added back
    // below: 0x85 and digit 3 give (5 * 16 + 3) % 64 = 0x13, stored as 0x93.
    uint8_t magnitude = uint8_t(((transpose & 0x3F) * 16 + digit) % 64);
    editor.edits.BeginAction(EditAction::OrderTranspose);
    editor.edits.SetOrderTranspose(entry, uint8_t((transpose & kTransposeDown) | magnitude));
    editor.edits.EndAction();
    return true;
  }
  // A Stop has no number to type into.
  if (value == song::kOrderStop) return false;
  if (value == song::kOrderGoTo) {
    editor.edits.BeginAction(EditAction::OrderEntry);
    // The target is kept in the transpose byte and stays within entries 0 to 127: 0x12 and digit 5
    // give 0x125 % 128 = 0x25.
    editor.edits.SetOrderTranspose(entry, uint8_t((transpose * 16 + digit) % 128));
    editor.edits.EndAction();
    return true;
  }
  // The cast drops the older high digit: 0x12 and digit 3 give 0x23. If no pattern 35 exists, the
  // entry falls back to 0.
  uint8_t next = uint8_t(value * 16 + digit);
  if (next >= Header(editor).patternCount()) next = 0;
  editor.edits.BeginAction(EditAction::OrderEntry);
  editor.edits.SetOrderEntry(entry, next);
  editor.edits.EndAction();
  return true;
}

void InsertEntry(Editor& editor, bool newPattern) {
  SongEdit& edits = editor.edits;
  const song::SongHeader& header = Header(editor);
  int cursor = CursorEntry(editor);
  // With no pattern yet there is none to refer to, so a plain insertion has to create one as well.
  bool allocating = newPattern || header.patternCount() == 0;
  // The player must not read the pattern table while a block is added to it.
  if (allocating) editor.player.Stop();

  edits.BeginAction(EditAction::OrderInserted);
  // Runs from the end down, so each entry is copied before it is overwritten. What stood in entry
  // 126 is lost.
  for (int i = kLastShiftedEntry; i > cursor; --i) {
    edits.SetOrderEntry(i, header.orderEntry(i - 1));
    edits.SetOrderTranspose(i, header.orderTranspose(i - 1));
  }
  edits.SetOrderTranspose(cursor, 0);
  if (!allocating) {
    // A plain insertion refers to the newest pattern.
    edits.SetOrderEntry(cursor, uint8_t(header.patternCount() - 1));
  } else if (header.patternCount() < song::kPatterns) {
    // Must come before the allocation: the count is still the number the new pattern will get.
    edits.SetOrderEntry(cursor, header.patternCount());
    // A refusal is the guard's critical error, which ends the program.
    edits.AllocatePattern(editor.toolkit.Guard());
  } else {
    // All pattern numbers are taken, so nothing is allocated and the entry names the last one.
    edits.SetOrderEntry(cursor, song::kPatterns - 1);
  }
  edits.EndAction();
}

void DeleteEntry(Editor& editor) {
  SongEdit& edits = editor.edits;
  const song::SongHeader& header = Header(editor);
  int cursor = CursorEntry(editor);
  int last = song::kOrderEntries - 1;
  if (cursor >= last) return;
  edits.BeginAction(EditAction::OrderDeleted);
  // Runs upwards so that each entry is read before it is overwritten. Unlike insertion, this also
  // moves entry 127, down into 126.
  for (int i = cursor; i < last; ++i) {
    edits.SetOrderEntry(i, header.orderEntry(i + 1));
    edits.SetOrderTranspose(i, header.orderTranspose(i + 1));
  }
  edits.SetOrderEntry(last, 0);
  edits.EndAction();
}

void RenamePattern(Editor& editor) {
  ui::UiToolkit& ui = editor.toolkit;
  int pattern = Header(editor).orderEntry(CursorEntry(editor));
  // Only a pattern number has a name to edit.
  if (pattern >= song::kPatterns) return;
  // The extra byte keeps a zero behind a name that fills all its characters.
  char name[song::header::kPatternNameSize + 1] = {};
  std::memcpy(name, Header(editor).patternName(pattern), song::header::kPatternNameSize);
  ui.ClearFields();
  ui.SetFieldText(0, name);
  static constexpr char kTemplate[] = " Name of Pattern; \0 $$$$$$$$$$$$$$$$ \0\xFF";
  ui.EditForm({.x = 5,
               .y = 4 + editor.structure.orderRow,
               .fieldAttribute = 0x1F,
               .activeAttribute = 0x0F,
               .textAttribute = 0x0F,
               .firstField = 0,
               .textCharacters = ui::kStandardCharacters,
               .formTemplate = kTemplate});
  // Whether the form ended with Enter or Esc, the field's text is the name.
  uint8_t field[ui::kFieldTextBytes] = {};
  ui.GetFieldText(0, field);
  editor.edits.BeginAction(EditAction::PatternName);
  // Store skips equal bytes, so an unchanged name gives an action without byte changes.
  editor.edits.SetPatternName(pattern, field);
  editor.edits.EndAction();
}

void EraseSoundtrack(Editor& editor) {
  ui::UiToolkit& ui = editor.toolkit;
  ui.OpenWindow(21, 27, 38, 2);
  ui.DrawFrame(21, 27, 38, 2, 1, 0x4F);
  ui.PrintText(
      "~O  Are You sure to clear soundtrack?  \r"
      "        <Y> - Yes     <N> - No       \r",
      0x4F);
  // Any key other than y or n is ignored and the question stays up.
  for (;;) {
    pc::BiosKey key = ui.ReadKey();
    if (key.character == 'n') break;
    if (key.character == 'y') {
      editor.player.Stop();
      // NewSong works on the soundtrack directly, so listeners are told before it, while the old
      // song is still there, and again once the new one is in place.
      editor.edits.SongReplacing(EditAction::SongErased);
      NewSong(editor);
      editor.edits.SongReplaced();
      editor.structure.orderTop = 0;
      editor.structure.orderColumn = 0;
      editor.structure.orderRow = 0;
      break;
    }
  }
  ui.CloseWindow();
}

}  // namespace editor
