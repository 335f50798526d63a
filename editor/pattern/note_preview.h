// The note preview: the note just entered sounds on MIDI channel 1 (melodic tracks) or 10 (drum
// sets) with the track's settings, until the next preview, a release key or leaving the editor.
#pragma once

#include <cstdint>

namespace editor {

struct Editor;

// Sounds note `note` (1..96) with the settings of track `track` of the shown pattern. A track
// without an instrument sends nothing. Only while the player is stopped.
void PreviewNote(Editor& editor, int track, uint8_t note);

// Ends the preview note, if one sounds (before playback starts, and when a mode is left).
void ReleasePreviewNote(Editor& editor);

}  // namespace editor
