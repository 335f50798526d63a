/*
 * Moves the pattern editor's cursor from note to note, steps through the patterns and flips the
 * player's mute flags. The cursor is a column from 0 to 39 across the eight visible tracks, and
 * `firstTrack` says which song track stands leftmost. A step that would leave the screen scrolls
 * `firstTrack` instead and keeps the cursor column.
 */
#include "editor/pattern/track_steps.h"

#include <string_view>

#include "editor/editor.h"
#include "editor/pattern/cursor_place.h"

namespace editor {

namespace {

// The keys over 1 to 8 on the US layout, for the mute flags of visible tracks 1 to 8.
constexpr std::string_view kVisibleMuteKeys = "!@#$%^&*";

void ToggleMute(Editor& editor, int track) {
  // Flips the lowest bit only, so a flag of 0 or 1 stays one of the two.
  editor.player.muted[track] ^= 1;
}

}  // namespace

int VisibleTrack(const Editor& editor) {
  return VisibleTrack(editor.pattern);
}

int CursorTrack(const Editor& editor) {
  return CursorTrack(editor.pattern);
}

void NextTrack(Editor& editor) {
  editor::PatternEditorState& state = editor.pattern;
  int v = state.cursorColumn / kTrackColumns;
  // Left of the note, the step ends on the note of the same track: column 7 goes to 9. From a note
  // it goes on to the next track, 9 to 14; from 39 the result would be 44, so the view scrolls.
  if (state.cursorColumn % kTrackColumns == kNotePosition) ++v;
  const int note = v * kTrackColumns + kNotePosition;
  if (note <= kLastCursorColumn) {
    state.cursorColumn = uint8_t(note);
  } else if (state.firstTrack < kLastFirstTrack) {
    ++state.firstTrack;
  }
}

void PreviousTrack(Editor& editor) {
  editor::PatternEditorState& state = editor.pattern;
  // The note just before this track's first column: 7 and 9 both give 4. Columns 0 to 4 give -1,
  // which means there is no visible track to the left.
  const int note = (state.cursorColumn / kTrackColumns) * kTrackColumns - 1;
  if (note >= 0) {
    state.cursorColumn = uint8_t(note);
  } else if (state.firstTrack > 0) {
    --state.firstTrack;
  }
}

void NextPattern(Editor& editor) {
  if (editor.traceFollows) return;
  const int last = editor.soundtrack.header.patternCount() - 1;
  if (editor.pattern.shownPattern < last) ++editor.pattern.shownPattern;
}

void PreviousPattern(Editor& editor) {
  if (editor.traceFollows) return;
  if (editor.pattern.shownPattern > 0) --editor.pattern.shownPattern;
}

bool MuteKey(Editor& editor, uint8_t character) {
  if (character == 'M') {
    ToggleMute(editor, CursorTrack(editor));
    return true;
  }
  if (character == 'S') {
    // A toggle of the others, not a set: S twice gives back the mutes as they were.
    const int own = CursorTrack(editor);
    for (int track = 0; track < song::kTracks; ++track) {
      if (track != own) ToggleMute(editor, track);
    }
    return true;
  }
  const size_t visible = kVisibleMuteKeys.find(char(character));
  if (character == 0 || visible == std::string_view::npos) return false;
  // The key's place in the string counts from the leftmost visible track: with `firstTrack` 8, "#"
  // has index 2 and toggles song track 10, counted from 0.
  ToggleMute(editor, editor.pattern.firstTrack + int(visible));
  return true;
}

}  // namespace editor
