#include "player/player.h"

namespace player {
namespace {

using ::song::pattern::CellOffset;
using ::song::pattern::Plane;

}  // namespace

// Rows are counted as the structure plays them: each pattern as far as it plays (to its first
// End Pattern row), Go-to entries followed, so a position inside the second round of a loop is
// found there. A walk that meets a Stop, an illegal jump or a pattern that cannot be played
// stops on that entry, where playback then stops or says what is wrong, as it would have.
void Player::Locate(uint32_t songRow) {
  if (song == nullptr) return;
  uint16_t position = 0;
  uint32_t left = songRow;
  // Entries passed without a row (Go-to entries, patterns ending at row 0): a structure of
  // nothing else would be walked for ever.
  int emptySteps = 0;
  row = 0;
  for (;;) {
    const uint8_t entry = EntryAt(position);
    if (entry == ::song::kOrderGoTo) {
      const uint8_t target = song->orderTranspose(position);
      if (target > position || ++emptySteps > ::song::kOrderEntries) break;
      position = target;
      continue;
    }
    if (entry == ::song::kOrderStop || !PatternPlayable(entry)) break;
    const uint32_t rows = uint32_t(PlayedRows(entry));
    if (left < rows) {
      row = uint16_t(left);
      break;
    }
    left -= rows;
    if (rows == 0 && ++emptySteps > ::song::kOrderEntries) break;
    if (rows != 0) emptySteps = 0;
    ++position;
  }
  orderPos = position;
  if (row > 0) {
    // The pattern is entered in its middle: what its row 0 would have set comes first, and the
    // speed its earlier rows set (the speed of patterns before it is not looked for).
    currentPattern = EntryAt(position);
    transposition = EntryTransposition(song->orderTranspose(position));
    for (int track = 0; track < ::song::kTracks; ++track) LoadSettings(tracks[track], track);
    const uint8_t* block = patternBlocks[currentPattern];
    for (int r = 0; r < row; ++r) {
      for (int track = 0; track < ::song::kTracks; ++track) {
        const uint8_t digit = block[CellOffset(track, Plane::Effect, r)] >> 4;
        if (digit) speed = digit;
      }
    }
  }
  clock.Started(songRow == 0, songRow);
}

}  // namespace player
