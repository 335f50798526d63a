// What the main menu's drive tests share: runs past the splash picture, reading cells out of the
// screen and attribute dumps, and the soundtracks they load.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "editor/tests/drive_run.h"
#include "editor/tests/screen_reference.h"
#include "editor/tests/track_bytes.h"

namespace editor::testing::menu_drive {

inline constexpr int kRows = 50;

// Runs the editor past its splash picture, which waits for a key.
inline DriveResult Session(const EditorDrive& drive, const std::string& script,
                           const std::vector<std::string>& arguments = {"/MIDI330"},
                           const std::map<std::string, std::string>& variables = {}) {
  return drive.Run("key Space\n" + script, arguments, variables);
}

// Columns x .. x + count - 1 of a `screen` line.
inline std::string Text(const std::string& line, int x, int count) {
  std::vector<std::string> cells = Glyphs(line);
  std::string text;
  for (int i = x; i < x + count && i < int(cells.size()); ++i) text += cells[i];
  return text;
}

// Columns x .. x + count - 1 of an `attrs` line, as hex pairs.
inline std::string Attrs(const std::string& line, int x, int count) {
  return line.substr(size_t(x) * 2, size_t(count) * 2);
}

inline std::string Repeat(const std::string& pair, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += pair;
  return text;
}

// Dump k of a run whose dumps are all 50-row `screen` or `attrs` dumps.
inline std::vector<std::string> Dump(const DriveResult& result, int k) {
  return DumpRows(result, size_t(k) * kRows);
}

inline bool ScreenHas(const std::vector<std::string>& screen, const std::string& text) {
  for (const std::string& line : screen) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// The info box's reverb and chorus type names, row 46 and 47, columns 14 to 29.
inline std::string ReverbShown(const std::vector<std::string>& screen) {
  return Text(screen[46], 14, 16);
}

// A pattern with the note 49 on every row of track 0, the rest empty.
inline std::string NotesPattern() {
  return Zeros(128) + Run(49, 64) + Zeros(6144 - 192);
}

// A soundtrack that plays forever: pattern 0 with its notes, then a go-to back to entry 0.
inline TrackBytes LoopingSong(const std::string& title) {
  TrackBytes song = FreshSoundtrack(1994, 5, 6);
  song.PutText(0x0F, 32, title);
  song.AddPattern(NotesPattern());
  song.Put8(0x453, 0);
  song.Put8(0x454, 0xFE);
  song.Put8(0x4D4, 0);
  return song;
}

// Opens the menu and chooses the entry `steps` below the bar's start (the last choice).
inline std::string Menu(int steps) {
  std::string script = "key Esc\n";
  for (int i = 0; i < steps; ++i) script += "key Down\n";
  return script + "key Enter\n";
}

}  // namespace editor::testing::menu_drive
