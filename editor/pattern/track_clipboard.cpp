/*
 * Clears, copies and pastes the cursor's track or the whole shown pattern, together with the track
 * settings that go with the cells. Each command first checks that the shown pattern exists and
 * otherwise does nothing. Clears and pastes write through `editor.edits` between BeginAction and
 * EndAction, so that one command is one action. Copies change only the clipboards and open no
 * action. Both copies share one cell buffer with the layout of a pattern, while the settings of a
 * copied track and of a copied pattern are kept apart.
 */
#include "editor/pattern/track_clipboard.h"

#include <cstring>
#include <utility>

#include "editor/editor.h"
#include "editor/pattern/cursor_place.h"
#include "song/cell_encoding.h"

namespace editor {

namespace {

constexpr int kBoxX = 21;
constexpr int kBoxY = 27;
constexpr int kBoxRows = 2;

struct Confirmation {
  // Equals the length of each text row, blanks included: 37 characters for the track box and 38
  // for the pattern box. The text has kBoxRows rows, parted by "\r", so a reworded question needs
  // its width and padding changed with it.
  int innerWidth;
  // The low digit F gives the bright-white foreground that IsProtectedAttribute looks for, so
  // redraws through ProtectedCells leave a box in such a colour whole.
  uint8_t attribute;
  const char* text;
};

constexpr Confirmation kClearTrackBox{37, 0x1F,
                                      " Are You sure to clear whole track ? \r"
                                      "        <Y> - Yes     <N> - No       "};
constexpr Confirmation kClearPatternBox{38, 0x4F,
                                        " Are You sure to clear whole pattern? \r"
                                        "        <Y> - Yes      <N> - No       "};

// Only the lower-case letters answer; every other key is ignored.
bool Confirm(Editor& editor, const Confirmation& box) {
  ui::UiToolkit& ui = editor.toolkit;
  ui.OpenWindow(kBoxX, kBoxY, box.innerWidth, kBoxRows);
  ui.DrawFrame(kBoxX, kBoxY, box.innerWidth, kBoxRows, 1, box.attribute);
  ui.PrintText(box.text, box.attribute);
  bool yes = false;
  for (;;) {
    pc::BiosKey key = ui.ReadKey();
    if (key.character == 'y') {
      yes = true;
      break;
    }
    if (key.character == 'n') break;
  }
  // Both answers leave the loop by `break`, not by a return, so that the window is closed in
  // either case.
  ui.CloseWindow();
  return yes;
}

// Opens no action of its own: the callers run it inside theirs, so the five settings belong to the
// same action as the cells.
void SetSettings(Editor& editor, int pattern, int track, const song::TrackDefaultValues& values) {
  SongEdit& edits = editor.edits;
  edits.SetTrackSetting(song::TrackSetting::Instrument, pattern, track, values.instrument);
  edits.SetTrackSetting(song::TrackSetting::Velocity, pattern, track, values.velocity);
  edits.SetTrackSetting(song::TrackSetting::Reverb, pattern, track, values.reverb);
  edits.SetTrackSetting(song::TrackSetting::Chorus, pattern, track, values.chorus);
  edits.SetTrackSetting(song::TrackSetting::Pan, pattern, track, values.pan);
}

// Writes the 64 cells of `sourceTrack` of the copied pattern into one track.
void PasteColumn(Editor& editor, int pattern, int track, int sourceTrack) {
  // The buffer is read as if it were a pattern. A copied track lies in it as track 0, a copied
  // pattern has its tracks at their own numbers.
  song::ConstPatternView copied(editor.patternEditing.patternClipboard.data());
  for (int row = 0; row < song::kRows; ++row)
    editor.edits.SetCell(pattern, track, row, copied.CellAt(sourceTrack, row));
}

// Gives the pattern's bytes for reading only, hence the const memory. Callers have checked
// PatternExists before they come here.
const uint8_t* PatternBytes(Editor& editor, int pattern) {
  return editor.soundtrack.Pattern(std::as_const(editor.machine.memory), pattern).Bytes().data();
}

}  // namespace

void ClearTrack(Editor& editor) {
  int pattern = editor.pattern.shownPattern;
  if (!PatternExists(editor.soundtrack, pattern)) return;
  if (!Confirm(editor, kClearTrackBox)) return;
  int track = CursorTrack(editor.pattern);
  // Opened only after the question is answered with yes, so a refused clear leaves no empty action
  // behind.
  editor.edits.BeginAction(EditAction::TrackCleared);
  for (int row = 0; row < song::kRows; ++row)
    editor.edits.SetCell(pattern, track, row, song::Cell{});
  SetSettings(editor, pattern, track, song::kClearedTrackDefaults);
  editor.edits.EndAction();
}

void ClearPattern(Editor& editor) {
  int pattern = editor.pattern.shownPattern;
  if (!PatternExists(editor.soundtrack, pattern)) return;
  if (!Confirm(editor, kClearPatternBox)) return;
  editor.edits.BeginAction(EditAction::PatternCleared);
  // All 32 tracks of 64 rows, 2048 cells, and the settings of each track go into the one action.
  for (int track = 0; track < song::kTracks; ++track) {
    for (int row = 0; row < song::kRows; ++row)
      editor.edits.SetCell(pattern, track, row, song::Cell{});
    SetSettings(editor, pattern, track, song::kClearedTrackDefaults);
  }
  editor.edits.EndAction();
}

void CopyTrack(Editor& editor) {
  int pattern = editor.pattern.shownPattern;
  if (!PatternExists(editor.soundtrack, pattern)) return;
  int track = CursorTrack(editor.pattern);
  PatternEditing& clip = editor.patternEditing;
  // A pattern block holds its tracks one after another, so track 5 starts at 5 * kColumnBytes. The
  // column goes to the start of the buffer whatever its track was, because PasteTrack reads it
  // from there; the other columns keep what they held.
  std::memcpy(clip.patternClipboard.data(),
              PatternBytes(editor, pattern) + song::pattern::kColumnBytes * track,
              song::pattern::kColumnBytes);
  clip.trackSettingsClipboard = song::GetTrackDefaults(editor.soundtrack.header, pattern, track);
}

void PasteTrack(Editor& editor) {
  int pattern = editor.pattern.shownPattern;
  if (!PatternExists(editor.soundtrack, pattern)) return;
  int track = CursorTrack(editor.pattern);
  const PatternEditing& clip = editor.patternEditing;
  editor.edits.BeginAction(EditAction::TrackPasted);
  PasteColumn(editor, pattern, track, 0);
  SetSettings(editor, pattern, track, clip.trackSettingsClipboard);
  editor.edits.EndAction();
}

void CopyPattern(Editor& editor) {
  int pattern = editor.pattern.shownPattern;
  if (!PatternExists(editor.soundtrack, pattern)) return;
  PatternEditing& clip = editor.patternEditing;
  std::memcpy(clip.patternClipboard.data(), PatternBytes(editor, pattern),
              song::pattern::kBlockBytes);
  // The settings are read from the song header, not from the pattern block, so the memcpy above
  // doesn't bring them along.
  for (int track = 0; track < song::kTracks; ++track)
    clip.patternSettingsClipboard[track] =
        song::GetTrackDefaults(editor.soundtrack.header, pattern, track);
}

void PastePattern(Editor& editor) {
  int pattern = editor.pattern.shownPattern;
  if (!PatternExists(editor.soundtrack, pattern)) return;
  const PatternEditing& clip = editor.patternEditing;
  editor.edits.BeginAction(EditAction::PatternPasted);
  for (int track = 0; track < song::kTracks; ++track) {
    PasteColumn(editor, pattern, track, track);
    SetSettings(editor, pattern, track, clip.patternSettingsClipboard[track]);
  }
  editor.edits.EndAction();
}

}  // namespace editor
