// A MIDI keyboard on the desk: in the cell mode, at the note position and with the music
// stopped, a note-on enters its note as the note key of that pitch does; everywhere else, and for
// the other notes of a chord, the notes only sound (thru). Each message goes out whole through
// the port in the main flow, as the preview's do, so it never splits one of the player's.
#pragma once

#include <array>
#include <cstdint>

#include "pc/midi_input.h"

namespace editor {

struct Editor;

struct MidiKeyboardState {
  // Set while the cell mode's loop waits for a key: its draw after a key, called after an entry.
  void (*redraw)(Editor&) = nullptr;
  // Set while the pattern editor runs (its cell and settings modes, their lists): thru notes
  // sound through the cursor track's instrument.
  int patternEditorDepth = 0;
  // The input key whose note was entered, while it is held: the other notes of its chord only
  // sound. -1: none.
  int enteredKey = -1;
  // Per input key: 1 + the channel its sounding thru note went to, 0 for none, so that its
  // note-off ends the note it started wherever the editor has gone meanwhile.
  std::array<uint8_t, 128> thruChannel{};
};

// Installs the editor's handler of MIDI input on the machine.
void InstallMidiKeyboard(Editor& editor);

// One message from the input, in the main flow with the interrupt lock held.
void HandleMidiInput(Editor& editor, const pc::MidiInEvent& event);

// While one lives, the cell mode's loop waits for a key: a note-on may enter its note.
class CellModeMidiEntry {
 public:
  CellModeMidiEntry(Editor& editor, void (*redraw)(Editor&));
  ~CellModeMidiEntry();
  CellModeMidiEntry(const CellModeMidiEntry&) = delete;
  CellModeMidiEntry& operator=(const CellModeMidiEntry&) = delete;

 private:
  Editor& editor_;
};

// While one lives, the pattern editor runs.
class InPatternEditor {
 public:
  explicit InPatternEditor(Editor& editor);
  ~InPatternEditor();
  InPatternEditor(const InPatternEditor&) = delete;
  InPatternEditor& operator=(const InPatternEditor&) = delete;

 private:
  Editor& editor_;
};

}  // namespace editor
