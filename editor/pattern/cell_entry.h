// What the keys of the cell mode write into the cell under the cursor: notes, octaves,
// continue and cut, hexadecimal digits, and values picked from the lists.
#pragma once

#include <cstdint>

namespace editor {

struct Editor;

// Note key `key` (0..17 above C of the current octave) at the note position.
void EnterNote(Editor& editor, int key);
// Note `note` (1..96) at the note position, as its note key writes it whatever the octave (a
// MIDI keyboard's note).
void EnterNoteValue(Editor& editor, uint8_t note);
// Octave key '0'..'7' at the note position: sets the octave and moves a note there.
void OctaveKey(Editor& editor, int octave);
// Space and '-': the previous note continues; the preview ends.
void ContinueNote(Editor& editor);
// '=': a cut.
void CutNote(Editor& editor);
// A hexadecimal digit at one of the digit positions.
void EnterCellDigit(Editor& editor, uint8_t digit);
// Enter at a digit position: the speed, command or value list.
void PickCellValue(Editor& editor);

}  // namespace editor
