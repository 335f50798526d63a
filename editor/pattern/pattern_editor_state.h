// What the pattern editor keeps between its passes besides the shared cursor record: the note
// preview and the clipboards of tracks and patterns.
#pragma once

#include <array>
#include <cstdint>

#include "song/cell_encoding.h"
#include "song/song_header.h"

namespace editor {

inline constexpr uint8_t kNoPreviewNote = 0;

struct PatternEditing {
  // The note (1..96) the preview last started and still holds, or kNoPreviewNote.
  uint8_t previewNote = kNoPreviewNote;
  uint8_t previewChannel = 0;  // 0 for melodic tracks, 9 for drum sets
  // The physical key that sounds the preview, while its release ends the note (the window and
  // the script's "down" tell when it goes up); 0 when only the design's release points end it.
  uint16_t previewKey = 0;
  // NOTEWRIGHT_PREVIEW=hold: the preview ignores key releases and lasts to the design's release
  // points alone, as on DOS, which tells no release.
  bool holdPreview = false;

  // A copied pattern; its first track column is also the track clipboard, so a track copy
  // replaces track 1 of a copied pattern and a pattern copy replaces a copied track.
  std::array<uint8_t, song::pattern::kBlockBytes> patternClipboard{};
  // The settings travel apart from the cells: a track's survive a pattern copy and the other way
  // round. Zeros until something is copied.
  song::TrackDefaultValues trackSettingsClipboard{};
  std::array<song::TrackDefaultValues, song::kTracks> patternSettingsClipboard{};
};

}  // namespace editor
