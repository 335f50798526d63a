// The note preview: the note just entered sounds on MIDI channel 1 (melodic tracks) or 10 (drum
// sets) with the track's settings, until the next preview, a release key or leaving the editor,
// and, where the front-end tells key releases, until its key is let go.
#pragma once

#include <cstdint>

namespace editor {

struct Editor;

// Sounds note `note` (1..96) with the settings of track `track` of the shown pattern. A track
// without an instrument sends nothing. Only while the player is stopped. The key being handled
// is the note's key: where its release is known, letting it go ends the note.
void PreviewNote(Editor& editor, int track, uint8_t note);

// Sends the program and the settings of track `track` of the shown pattern to the preview's
// channel, as a preview does before its note: the channel (0 or 9), or -1 when the track has no
// instrument and nothing was sent.
int SetUpPreviewChannel(Editor& editor, int track);
// The preview's channel for track `track` (0 or 9), or -1 for a track without an instrument.
int PreviewChannelOf(const Editor& editor, int track);

// Ends the preview note, if one sounds (before playback starts, and when a mode is left).
void ReleasePreviewNote(Editor& editor);

// At every timer interrupt: the preview ends once its key is up. A key held past the typematic
// delay goes on typing the note row by row, each a new preview; the last ends at the release.
void ReleasePreviewAtKeyUp(Editor& editor);

// What NOTEWRIGHT_PREVIEW asks of the preview: "hold" keeps it to the design's release points.
void ReadPreviewSetting(Editor& editor);

}  // namespace editor
