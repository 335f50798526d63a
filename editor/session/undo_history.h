// Undo and redo of every change to the soundtrack. The history listens at the edit door, so it
// sees each byte an editor changes, each pattern allocated and each replacement of the whole
// soundtrack, grouped into the user's actions; undoing an action writes the old bytes back
// through the same door, so the player and the journal see an undo as any other edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "editor/editor_cursors.h"
#include "editor/song_edit.h"

namespace editor {

struct Editor;

// Where the user was when an action began: undoing it puts the cursors back there.
struct CursorPlace {
  editor::StructureEditorState structure;
  editor::PatternEditorState pattern;
};

// The whole soundtrack at one moment: header, pattern blocks and file name.
struct SongSnapshot {
  song::SongHeader header;
  std::vector<uint8_t> patterns;  // patternCount blocks of 6144 bytes
  song::FileName fileName;
};

class UndoHistory : public SongEditListener {
 public:
  // The history gives up its oldest steps beyond this much memory.
  static constexpr size_t kMaxBytes = size_t(64) << 20;

  explicit UndoHistory(Editor& editor) : editor_(editor) {}

  // The next undo or redo adds, removes or replaces patterns: the pattern editor leaves those
  // to the structure editor, so that the pattern it shows never goes away under it.
  bool NextUndoReshapes() const { return !done_.empty() && Reshapes(done_.back()); }
  bool NextRedoReshapes() const { return !undone_.empty() && Reshapes(undone_.back()); }
  // False when there was nothing to undo or redo; else `action` says what was.
  bool Undo(EditAction& action);
  bool Redo(EditAction& action);
  size_t Steps() const { return done_.size(); }
  // The memory the steps that can be undone take, as the cap counts it.
  size_t Bytes() const { return bytes_; }

  // SongEditListener.
  void ActionBegun(EditAction action) override;
  void ActionEnded() override;
  void ByteChanged(const SongPlace& place, uint8_t before, uint8_t after) override;
  void PatternAllocated(int pattern) override;
  void PatternReleased(int pattern) override;
  void SongReplacing(EditAction action) override;
  void SongReplaced() override;

 private:
  enum class EventKind : uint8_t { Byte, Allocated, Released, Replaced };
  struct Event {
    EventKind kind = EventKind::Byte;
    SongPlace place;
    uint8_t before = 0;
    uint8_t after = 0;
    std::shared_ptr<const SongSnapshot> songBefore, songAfter;
  };
  struct Step {
    EditAction action = EditAction::None;
    CursorPlace cursor;
    std::vector<Event> events;
    size_t Bytes() const;
  };

  static bool Reshapes(const Step& step);
  Step& OpenStep(EditAction action);
  void Record(Event event, EditAction action = EditAction::None);
  void Apply(const Step& step, bool backwards);
  void PutCursorBack(const CursorPlace& place);
  void Trim();

  Editor& editor_;
  // A deque, so that the cap drops the oldest step without moving all the others: an edit
  // with the history full costs what it costs with the history empty.
  std::deque<Step> done_;
  std::vector<Step> undone_;
  Step current_;
  bool open_ = false;
  bool applying_ = false;
  bool passing_ = false;  // within an action the history does not keep
  size_t bytes_ = 0;
  std::shared_ptr<SongSnapshot> replacing_;
  EditAction replacingAction_ = EditAction::None;
};

// The soundtrack as it is now, and the soundtrack rebuilt from a snapshot (through the edit door,
// as one replacement).
std::shared_ptr<SongSnapshot> TakeSnapshot(const Editor& editor);
void RestoreSnapshot(Editor& editor, const SongSnapshot& snapshot, EditAction action);

// What the message area says of an undone or redone action ("Undone: note").
const char* ActionName(EditAction action);

}  // namespace editor
