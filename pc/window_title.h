// What the window's title says beside the program's name: what the 80x50 screen has no room
// for. The program hands its state over (Machine::SetTitleSource); the window shows the text,
// the script driver dumps it.
#pragma once

#include <string>

namespace pc {

struct TitleState {
  std::string document;  // the file's name ("DEMO.TRK"); empty: the program's name alone
  bool unsaved = false;  // the document has changes its file does not hold
  // In the pattern editor: the octave the note keys play in (-1 elsewhere) and the instrument
  // of the track under the cursor.
  int octave = -1;
  std::string instrument;
  // Live recording from the MIDI input is armed (only in the pattern editor's cell mode).
  bool recording = false;

  bool operator==(const TitleState&) const = default;
};

inline constexpr const char* kProgramTitle = "Notewright";

// "• DEMO.TRK — Octave 4 · Piano 1 — Notewright", in UTF-8: the desktop's mark for unsaved
// changes first, the program's name last.
std::string WindowTitleText(const TitleState& state);

}  // namespace pc
