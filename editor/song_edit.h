// The one door through which the editors change the soundtrack. Key handlers ask for a change
// here and never write song bytes themselves, so that undo, the journal and anything else that
// must see every change hooks in at one place.
//
// Every byte change is a single store: the player reads the soundtrack in place from the timer
// interrupt and sees the old byte or the new one, never a mixture.
#pragma once

#include <array>
#include <cstdint>

#include "pc/dos.h"
#include "pc/memory.h"
#include "song/soundtrack.h"

namespace editor {

// What one user action did, for the messages of undo and for grouping its byte changes.
enum class EditAction : uint8_t {
  None,
  Note,
  CellValue,
  CutOrClear,
  RowInserted,
  RowDeleted,
  BlockCopied,
  Transposed,
  TrackCleared,
  PatternCleared,
  TrackPasted,
  PatternPasted,
  TrackSetting,
  OrderEntry,
  OrderTranspose,
  OrderInserted,
  OrderDeleted,
  PatternName,
  TitleAndComposer,
  ReverbType,
  ChorusType,
  PatternAllocated,
  SongErased,
  SongLoaded,
  SongRestored,  // brought back from the journal of a run that ended unsaved
  // The pattern editor's F1 writes the order slot it plays the shown pattern through: the
  // player's scratch, which the journal keeps but the undo history does not count as a change.
  PatternPlaySlot,
};

// A byte of the soundtrack: in the header block, or in one pattern block.
struct SongPlace {
  static constexpr int kHeader = -1;
  int block = kHeader;  // kHeader or a pattern number
  int offset = 0;       // byte offset inside that block
};

// Told of every change; the undo history and the journal listen here.
class SongEditListener {
 public:
  virtual void ActionBegun(EditAction action) = 0;
  virtual void ActionEnded() = 0;
  virtual void ByteChanged(const SongPlace& place, uint8_t before, uint8_t after) = 0;
  virtual void PatternAllocated(int pattern) = 0;
  // The newest pattern went back to DOS (an undone allocation).
  virtual void PatternReleased(int /*pattern*/) {}
  // The whole soundtrack is about to be replaced (erase all, a load, an undo of either), and
  // has been.
  virtual void SongReplacing(EditAction action) = 0;
  virtual void SongReplaced() = 0;
  // The soundtrack in memory now equals the file it was saved to.
  virtual void SongSaved() {}

 protected:
  ~SongEditListener() = default;
};

class SongEdit {
 public:
  SongEdit(song::Soundtrack& song, pc::Memory& memory) : song_(song), memory_(memory) {}
  SongEdit(const SongEdit&) = delete;
  SongEdit& operator=(const SongEdit&) = delete;

  // Listeners hear every change in the order they were added (the undo history, the journal).
  void AddListener(SongEditListener* listener);
  void RemoveListener(SongEditListener* listener);

  // The byte changes between Begin and End are one user action (a block copy is one step, not
  // one per row). Actions do not nest: an inner Begin joins the outer action.
  void BeginAction(EditAction action);
  void EndAction();

  // --- Cells of a pattern that exists.
  void SetNote(int pattern, int track, int row, uint8_t note);
  void SetEffect(int pattern, int track, int row, uint8_t effect);
  void SetParameter(int pattern, int track, int row, uint8_t parameter);
  void SetCell(int pattern, int track, int row, const song::Cell& cell);

  // --- The header block.
  void SetTrackSetting(song::TrackSetting kind, int pattern, int track, uint8_t value);
  void SetOrderEntry(int entry, uint8_t value);
  void SetOrderTranspose(int entry, uint8_t value);
  void SetPatternName(int pattern, const uint8_t* name);  // 16 bytes
  void SetTitle(const uint8_t* text);                     // 32 bytes
  void SetComposer(const uint8_t* text);                  // 32 bytes
  void SetReverbType(uint8_t type);
  void SetChorusType(uint8_t type);

  // The primitive every change above comes down to. Writes only when the byte differs.
  void Store(const SongPlace& place, uint8_t value);
  uint8_t Load(const SongPlace& place) const;

  // --- Changes of the soundtrack's shape.
  // A new zero-filled pattern, through the caller's guard (a refusal is normally fatal there).
  song::PatternAllocation AllocatePattern(pc::DosCaller& dos);
  // Gives the newest pattern's block back to DOS (undoing its allocation). The player must be
  // stopped: it reads through the pattern table.
  void ReleaseLastPattern(pc::DosCaller& dos);
  // Around a replacement of the whole soundtrack (erase all, a load).
  void SongReplacing(EditAction action);
  void SongReplaced();
  // After a save: the soundtrack equals its file.
  void SongSaved();

 private:
  void StoreBytes(const SongPlace& first, const uint8_t* bytes, int count);

  template <class Call>
  void Tell(Call&& call) {
    for (int i = 0; i < listenerCount_; ++i) call(*listeners_[i]);
  }

  // The undo history, the journal, the message line and the unsaved mark, with room for a
  // test's recorder and what comes next.
  static constexpr int kMaxListeners = 8;
  song::Soundtrack& song_;
  pc::Memory& memory_;
  std::array<SongEditListener*, kMaxListeners> listeners_{};
  int listenerCount_ = 0;
  int actionDepth_ = 0;
};

}  // namespace editor
