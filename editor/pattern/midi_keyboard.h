// A MIDI keyboard on the desk: in the cell mode, at the note position and with the music
// stopped, a note-on enters its note as the note key of that pitch does; everywhere else, and for
// the other notes of a chord, the notes only sound (thru). Each message goes out whole through
// the port in the main flow, as the preview's do, so it never splits one of the player's.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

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

  // Live recording: armed by its key in the cell mode; while the shown pattern plays alone,
  // note-ons land in the cursor track at the row that was playing when they came.
  bool recordArmed = false;
  // A take's notes are one undo step: its action stays open while the cell mode waits, and
  // ends as a key arrives, the music stops or the editor ends.
  bool takeOpen = false;
  // The take's last note and its row: while it is held, the other notes of its chord (on that
  // row) only sound; a note on another row lands, however the notes overlap.
  int recordedKey = -1;
  int recordedRow = -1;
  // The user's choice: the note-off of the take's last note lands the cut command at the row
  // playing when it came, unless a note of the take is on that row already.
  bool noteOffsAsCuts = false;
  std::bitset<64> takeNoteRows;  // the rows that got a note of the open take
  // The last rows the player played and the machine time each began, kept at every interrupt.
  struct RowStart {
    int row = -1;
    int64_t ns = 0;
  };
  std::array<RowStart, 4> rowStarts{};
  uint16_t seenRow = 0xFFFF;  // the player's row at the last interrupt
};

// Installs the editor's handler of MIDI input on the machine.
void InstallMidiKeyboard(Editor& editor);

// One message from the input, in the main flow with the interrupt lock held.
void HandleMidiInput(Editor& editor, const pc::MidiInEvent& event);

// At every timer interrupt: the row the player began, and when.
void NoteRowTimes(Editor& editor);

// The row (0..63) that was playing at machine time `ns`, to the nearest row: past the middle of
// a row, the next one. -1 before any row played.
int RowPlayingAt(const Editor& editor, int64_t ns);

// The record key: arms or disarms live recording (ending a take).
void ToggleRecording(Editor& editor);

// Ends the take, if one is open: its notes become one undo step and one journal record.
void EndTake(Editor& editor);

// Ends every note the input holds sounding (thru notes and the preview of an entered note), as
// when the input is switched or goes away: no note-off will come for them.
void ReleaseInputNotes(Editor& editor);

// Whether a take records note-offs as cuts: NOTEWRIGHT_RECORD_NOTE_OFFS (`variable`, when set:
// "cut" and nothing else says yes) wins over the ports file's record-note-offs (`remembered`).
bool NoteOffsAsCutsSetting(const std::optional<std::string>& variable,
                           const std::string& remembered);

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
