// The structure editor's changes to the order list, each one user action through the edit door.
#pragma once

#include <cstdint>

namespace editor {

struct Editor;

// The cursor's entry: orderTop + orderRow.
int CursorEntry(const Editor& editor);
// The first Stop or Go-to among entries 0..126, or 127 when there is none.
int EndOfStructure(const Editor& editor);

void CursorUp(Editor& editor);
bool CursorDown(Editor& editor);
void CursorHome(Editor& editor);
void CursorEnd(Editor& editor);
bool EnterDigit(Editor& editor, uint8_t digit);
// Ins and Shift+Ins: a new entry at the cursor, holding a new pattern when `newPattern` (or
// when there is none yet).
void InsertEntry(Editor& editor, bool newPattern);
void DeleteEntry(Editor& editor);
void RenamePattern(Editor& editor);
void EraseSoundtrack(Editor& editor);

}  // namespace editor
