/*
 * Builds the header and pattern blocks that the tests hand to the player. The constructor settles
 * the header, AddPatterns allocates zeroed blocks and raises the header's count to match, and the
 * setters write straight into either. Blocks lends out raw pointers, which stay valid only until
 * this song is destroyed or assigned over.
 */
#include "scripted_song.h"

namespace player::testing {

using song::TrackSetting;

ScriptedSong::ScriptedSong() : header_(std::make_unique<song::SongHeader>()) {
  for (int p = 0; p < song::kPatterns; ++p) {
    for (int t = 0; t < song::kTracks; ++t) {
      Set(TrackSetting::Instrument, p, t, 0);
      Set(TrackSetting::Velocity, p, t, 0x68);
      Set(TrackSetting::Pan, p, t, 0x40);
      Set(TrackSetting::Reverb, p, t, 0);
      Set(TrackSetting::Chorus, p, t, 0);
    }
  }
  header_->orderEntry(0) = song::kOrderStop;
}

void ScriptedSong::AddPatterns(int count) {
  // A count at or below the present one leaves the blocks and the count alone.
  for (int p = header_->patternCount(); p < count; ++p) {
    blocks_[p] = std::make_unique<PatternBytes>();
    blocks_[p]->fill(0);
  }
  if (count > header_->patternCount()) header_->patternCount() = uint8_t(count);
}

void ScriptedSong::SetCell(int pattern, int track, int row, Cell cell) {
  using song::pattern::CellOffset;
  using song::pattern::Plane;
  // The pattern must have been added first: without a block this dereferences a null pointer.
  PatternBytes& block = *blocks_[pattern];
  block[CellOffset(track, Plane::Effect, row)] = cell.effect;
  block[CellOffset(track, Plane::Parameter, row)] = cell.parameter;
  block[CellOffset(track, Plane::Note, row)] = cell.note;
}

void ScriptedSong::Set(TrackSetting kind, int pattern, int track, uint8_t value) {
  header_->setting(kind, pattern, track) = value;
}

void ScriptedSong::Order(std::initializer_list<uint8_t> entries) {
  int i = 0;
  for (uint8_t entry : entries) header_->orderEntry(i++) = entry;
}

std::array<const uint8_t*, song::kPatterns> ScriptedSong::Blocks() const {
  std::array<const uint8_t*, song::kPatterns> blocks{};
  for (int p = 0; p < song::kPatterns; ++p) blocks[p] = blocks_[p] ? blocks_[p]->data() : nullptr;
  return blocks;
}

}  // namespace player::testing
