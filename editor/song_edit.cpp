/*
 * Turns each edit request into a block and an offset, and writes it to the song a byte at a time
 * through Store, which tells the listeners of each real change. BeginAction and EndAction only
 * count depth and announce the outermost pair, so callers decide which stores belong together.
 * Adding or releasing a pattern has a notice of its own, and the replacing, replaced and saved
 * calls change nothing themselves: the caller does that work around them.
 */
#include "editor/song_edit.h"

#include <cassert>

#include "pc/dos_api/dos_calls.h"

namespace editor {

namespace {

int CellPlace(int track, song::pattern::Plane plane, int row) {
  return song::pattern::CellOffset(track, plane, row);
}

}  // namespace

void SongEdit::AddListener(SongEditListener* listener) {
  // A listener left out would miss every change without a word: there is always room.
  assert(listenerCount_ < kMaxListeners);
  if (listenerCount_ < kMaxListeners) listeners_[listenerCount_++] = listener;
}

void SongEdit::RemoveListener(SongEditListener* listener) {
  for (int i = 0; i < listenerCount_; ++i) {
    if (listeners_[i] != listener) continue;
    // Closing the gap keeps the remaining listeners in the order they were added.
    for (int j = i + 1; j < listenerCount_; ++j) listeners_[j - 1] = listeners_[j];
    listeners_[--listenerCount_] = nullptr;
    return;
  }
}

void SongEdit::BeginAction(EditAction action) {
  // Only the step from depth 0 to 1 is announced, so the action passed to an inner Begin is
  // dropped.
  if (actionDepth_++ == 0) Tell([&](SongEditListener& l) { l.ActionBegun(action); });
}

void SongEdit::EndAction() {
  // An End without a Begin is ignored; a negative depth would keep the next Begin from being
  // announced.
  if (actionDepth_ == 0) return;
  if (--actionDepth_ == 0) Tell([](SongEditListener& l) { l.ActionEnded(); });
}

uint8_t SongEdit::Load(const SongPlace& place) const {
  if (place.block == SongPlace::kHeader) return song_.header.bytes[place.offset];
  // The table gives the pattern's memory block, so the pattern must exist: a released slot holds
  // 0.
  return memory_.At(song_.patternTable[place.block])[place.offset];
}

void SongEdit::Store(const SongPlace& place, uint8_t value) {
  uint8_t* byte = place.block == SongPlace::kHeader
                      ? &song_.header.bytes[place.offset]
                      : memory_.At(song_.patternTable[place.block]) + place.offset;
  uint8_t before = *byte;
  // An equal value is neither written nor reported, so listeners hear only of real changes.
  if (before == value) return;
  *byte = value;
  // The notice follows the write, so a listener that calls Load here already gets the new value.
  Tell([&](SongEditListener& l) { l.ByteChanged(place, before, value); });
}

void SongEdit::StoreBytes(const SongPlace& first, const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) Store({first.block, first.offset + i}, bytes[i]);
}

void SongEdit::SetNote(int pattern, int track, int row, uint8_t note) {
  Store({pattern, CellPlace(track, song::pattern::Plane::Note, row)}, note);
}

void SongEdit::SetEffect(int pattern, int track, int row, uint8_t effect) {
  Store({pattern, CellPlace(track, song::pattern::Plane::Effect, row)}, effect);
}

void SongEdit::SetParameter(int pattern, int track, int row, uint8_t parameter) {
  Store({pattern, CellPlace(track, song::pattern::Plane::Parameter, row)}, parameter);
}

void SongEdit::SetCell(int pattern, int track, int row, const song::Cell& cell) {
  // The note goes last: a player tick between the stores may meet the new effect with the old
  // note, but never the new note with the old effect.
  SetEffect(pattern, track, row, cell.effect);
  SetParameter(pattern, track, row, cell.parameter);
  SetNote(pattern, track, row, cell.note);
}

void SongEdit::SetTrackSetting(song::TrackSetting kind, int pattern, int track, uint8_t value) {
  // Each setting has its own plane with kTracks bytes per pattern: pattern 2, track 3 lies 2 *
  // kTracks + 3 bytes into it.
  Store({SongPlace::kHeader, song::PlaneOffset(kind) + song::kTracks * pattern + track}, value);
}

void SongEdit::SetOrderEntry(int entry, uint8_t value) {
  Store({SongPlace::kHeader, song::header::kOrderEntry + entry}, value);
}

void SongEdit::SetOrderTranspose(int entry, uint8_t value) {
  Store({SongPlace::kHeader, song::header::kOrderTranspose + entry}, value);
}

void SongEdit::SetPatternName(int pattern, const uint8_t* name) {
  // The full name size is read from the caller's buffer; a zero byte does not end the copy.
  StoreBytes(
      {SongPlace::kHeader, song::header::kPatternNames + song::header::kPatternNameSize * pattern},
      name, song::header::kPatternNameSize);
}

void SongEdit::SetTitle(const uint8_t* text) {
  StoreBytes({SongPlace::kHeader, song::header::kTitle}, text, song::header::kTitleSize);
}

void SongEdit::SetComposer(const uint8_t* text) {
  StoreBytes({SongPlace::kHeader, song::header::kComposer}, text, song::header::kComposerSize);
}

void SongEdit::SetReverbType(uint8_t type) {
  Store({SongPlace::kHeader, song::header::kReverbType}, type);
}

void SongEdit::SetChorusType(uint8_t type) {
  Store({SongPlace::kHeader, song::header::kChorusType}, type);
}

song::PatternAllocation SongEdit::AllocatePattern(pc::DosCaller& dos) {
  song::PatternAllocation allocation = song::AllocatePattern(song_, dos, memory_);
  // Listeners hear of a success only; a failure is left to the caller, in the returned result.
  if (!allocation.failed)
    Tell([&](SongEditListener& l) { l.PatternAllocated(allocation.pattern); });
  return allocation;
}

void SongEdit::ReleaseLastPattern(pc::DosCaller& dos) {
  // This is a reference into the header, so lowering it below bypasses Store: PatternReleased is
  // the only notice listeners get.
  uint8_t& count = song_.header.patternCount();
  if (count == 0) return;
  int pattern = count - 1;
  // The block goes back first; the count and the table follow, so nothing ever names a block
  // DOS has taken back.
  pc::dos::Release(dos, song_.patternTable[pattern]);
  song_.patternTable[pattern] = 0;
  count = uint8_t(pattern);
  Tell([&](SongEditListener& l) { l.PatternReleased(pattern); });
}

void SongEdit::SongReplacing(EditAction action) {
  Tell([&](SongEditListener& l) { l.SongReplacing(action); });
}

void SongEdit::SongReplaced() {
  Tell([](SongEditListener& l) { l.SongReplaced(); });
}

void SongEdit::SongSaved() {
  Tell([](SongEditListener& l) { l.SongSaved(); });
}

}  // namespace editor
