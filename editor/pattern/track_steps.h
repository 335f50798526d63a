// The steps of the pattern editor's cursor and mute keys that the cell mode and the
// track-settings mode share: next and previous track, next and previous pattern, the mute and
// solo keys.
#pragma once

#include <cstdint>

namespace editor {

struct Editor;

// Cursor positions inside a track's five columns.
inline constexpr int kTrackColumns = 5;
inline constexpr int kNotePosition = 4;
inline constexpr int kVisibleTracks = 8;
inline constexpr int kLastCursorColumn = kVisibleTracks * kTrackColumns - 1;  // 39
inline constexpr int kLastFirstTrack = 24;

// The visible track of the cursor (0..7) and the song track under it (0..31), as the readers of
// the cursor record in pattern_places.h work them out.
int VisibleTrack(const Editor& editor);
int CursorTrack(const Editor& editor);

// Tab: the note of the next visible track, or on the last one a scroll by one track.
void NextTrack(Editor& editor);
// Shift+Tab: the note of the previous visible track, or in the first one a scroll back by one
// track with the cursor staying where it is.
void PreviousTrack(Editor& editor);
// Shift+Right and Shift+Left: the neighbouring pattern, within the allocated ones; ignored while
// the cursors follow the music (`traceFollows` of the loop's pass).
void NextPattern(Editor& editor);
void PreviousPattern(Editor& editor);

// M, S and ! @ # $ % ^ & *: toggles the mute flags they stand for. False for any other key.
bool MuteKey(Editor& editor, uint8_t character);

}  // namespace editor
