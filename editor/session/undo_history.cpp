#include "editor/session/undo_history.h"

#include <algorithm>
#include <cstring>

#include "editor/editor.h"
#include "editor/session/startup.h"
#include "editor/structure/structure_keys.h"

namespace editor {

std::shared_ptr<SongSnapshot> TakeSnapshot(const Editor& editor) {
  auto snapshot = std::make_shared<SongSnapshot>();
  const song::Soundtrack& song = editor.soundtrack;
  snapshot->header = song.header;
  snapshot->fileName = song.fileName;
  int count = std::min<int>(song.header.patternCount(), song::kPatterns);
  snapshot->patterns.resize(size_t(count) * song::pattern::kBlockBytes);
  for (int p = 0; p < count; ++p) {
    std::memcpy(&snapshot->patterns[size_t(p) * song::pattern::kBlockBytes],
                editor.machine.memory.At(song.patternTable[p]), song::pattern::kBlockBytes);
  }
  return snapshot;
}

void RestoreSnapshot(Editor& editor, const SongSnapshot& snapshot, EditAction action) {
  SongEdit& edits = editor.edits;
  edits.SongReplacing(action);
  // NewSong stops the player before the pattern table changes, and gives the blocks back.
  song::NewSong(editor.soundtrack, editor.toolkit.Guard(), NewSongHooks(editor));
  int count = int(snapshot.patterns.size() / song::pattern::kBlockBytes);
  for (int p = 0; p < count; ++p) {
    // A refusal is the guard's critical error.
    song::AllocatePattern(editor.soundtrack, editor.toolkit.Guard(), editor.machine.memory);
  }
  for (int p = 0; p < count; ++p) {
    std::memcpy(editor.machine.memory.At(editor.soundtrack.patternTable[p]),
                &snapshot.patterns[size_t(p) * song::pattern::kBlockBytes],
                song::pattern::kBlockBytes);
  }
  // The header block holds the pattern count too, which now matches the blocks.
  editor.soundtrack.header = snapshot.header;
  editor.soundtrack.fileName = snapshot.fileName;
  edits.SongReplaced();
}

const char* ActionName(EditAction action) {
  switch (action) {
    case EditAction::None:
      return "change";
    case EditAction::Note:
      return "note";
    case EditAction::CellValue:
      return "value";
    case EditAction::CutOrClear:
      return "cut";
    case EditAction::RowInserted:
      return "row inserted";
    case EditAction::RowDeleted:
      return "row deleted";
    case EditAction::BlockCopied:
      return "block copy";
    case EditAction::Transposed:
      return "transpose";
    case EditAction::TrackCleared:
      return "track cleared";
    case EditAction::PatternCleared:
      return "pattern cleared";
    case EditAction::TrackPasted:
      return "track pasted";
    case EditAction::PatternPasted:
      return "pattern pasted";
    case EditAction::TrackSetting:
      return "track setting";
    case EditAction::OrderEntry:
      return "structure entry";
    case EditAction::OrderTranspose:
      return "transpose of entry";
    case EditAction::OrderInserted:
      return "entry inserted";
    case EditAction::OrderDeleted:
      return "entry deleted";
    case EditAction::PatternName:
      return "pattern name";
    case EditAction::TitleAndComposer:
      return "title and composer";
    case EditAction::ReverbType:
      return "reverb type";
    case EditAction::ChorusType:
      return "chorus type";
    case EditAction::PatternAllocated:
      return "new pattern";
    case EditAction::SongErased:
      return "erase all";
    case EditAction::SongLoaded:
      return "load";
    case EditAction::SongRestored:
      return "restore";
    case EditAction::PatternPlaySlot:
      return "pattern played";
  }
  return "change";
}

size_t UndoHistory::Step::Bytes() const {
  size_t bytes = sizeof(Step) + events.size() * sizeof(Event);
  for (const Event& event : events) {
    for (const auto* song : {event.songBefore.get(), event.songAfter.get()})
      if (song) bytes += sizeof(SongSnapshot) + song->patterns.size();
  }
  return bytes;
}

bool UndoHistory::Reshapes(const Step& step) {
  for (const Event& event : step.events)
    if (event.kind != EventKind::Byte) return true;
  return false;
}

UndoHistory::Step& UndoHistory::OpenStep(EditAction action) {
  current_ = Step{};
  current_.action = action;
  current_.cursor = CursorPlace{editor_.structure, editor_.pattern};
  open_ = true;
  return current_;
}

void UndoHistory::ActionBegun(EditAction action) {
  if (applying_) return;
  // Listening to a pattern is no edit: it neither becomes the step a Ctrl+Z takes back nor
  // ends the redo line.
  if (action == EditAction::PatternPlaySlot) {
    passing_ = true;
    return;
  }
  OpenStep(action);
}

void UndoHistory::ActionEnded() {
  if (passing_) {
    passing_ = false;
    return;
  }
  if (applying_ || !open_) return;
  open_ = false;
  if (current_.events.empty()) return;
  bytes_ += current_.Bytes();
  done_.push_back(std::move(current_));
  // A new change ends the redo line.
  undone_.clear();
  Trim();
}

void UndoHistory::Record(Event event, EditAction action) {
  if (applying_ || passing_) return;
  if (open_) {
    current_.events.push_back(std::move(event));
    return;
  }
  // A change outside any action is a step of its own.
  OpenStep(action);
  current_.events.push_back(std::move(event));
  ActionEnded();
}

void UndoHistory::ByteChanged(const SongPlace& place, uint8_t before, uint8_t after) {
  Record(Event{EventKind::Byte, place, before, after, nullptr, nullptr});
}

void UndoHistory::PatternAllocated(int pattern) {
  Record(Event{EventKind::Allocated, {pattern, 0}, 0, 0, nullptr, nullptr});
}

void UndoHistory::PatternReleased(int pattern) {
  Record(Event{EventKind::Released, {pattern, 0}, 0, 0, nullptr, nullptr});
}

void UndoHistory::SongReplacing(EditAction action) {
  if (applying_) return;
  replacing_ = TakeSnapshot(editor_);
  replacingAction_ = action;
}

void UndoHistory::SongReplaced() {
  if (applying_ || !replacing_) return;
  Event event{EventKind::Replaced, {}, 0, 0, std::move(replacing_), TakeSnapshot(editor_)};
  replacing_.reset();
  Record(std::move(event), replacingAction_);
}

void UndoHistory::Apply(const Step& step, bool backwards) {
  applying_ = true;
  // One action at the door, so that the journal writes the undo as one record.
  editor_.edits.BeginAction(step.action);
  auto apply = [&](const Event& event) {
    switch (event.kind) {
      case EventKind::Byte:
        editor_.edits.Store(event.place, backwards ? event.before : event.after);
        break;
      case EventKind::Allocated:
      case EventKind::Released:
        // Blocks change only while the player is stopped: it reads through the pattern table.
        editor_.player.Stop();
        if ((event.kind == EventKind::Allocated) == backwards) {
          editor_.edits.ReleaseLastPattern(editor_.toolkit.Guard());
        } else {
          editor_.edits.AllocatePattern(editor_.toolkit.Guard());
        }
        break;
      case EventKind::Replaced:
        // The soundtrack an undo or redo brings back is no fresh read of any file (an undone
        // load returns the edits made before it): the journal must keep it as unsaved work.
        RestoreSnapshot(editor_, backwards ? *event.songBefore : *event.songAfter,
                        EditAction::SongRestored);
        break;
    }
  };
  if (backwards) {
    for (auto event = step.events.rbegin(); event != step.events.rend(); ++event) apply(*event);
  } else {
    for (const Event& event : step.events) apply(event);
  }
  editor_.edits.EndAction();
  applying_ = false;
  PutCursorBack(step.cursor);
}

void UndoHistory::PutCursorBack(const CursorPlace& place) {
  editor::StructureEditorState& s = editor_.structure;
  editor::PatternEditorState& p = editor_.pattern;
  s.orderTop = place.structure.orderTop;
  s.orderRow = place.structure.orderRow;
  s.orderColumn = place.structure.orderColumn;
  // The pattern editor's place only where it names a pattern that exists: a change made in the
  // structure editor remembers whatever its cursor entry was, a Stop perhaps.
  if (place.pattern.shownPattern < editor_.soundtrack.header.patternCount()) {
    p.shownPattern = place.pattern.shownPattern;
    p.firstTrack = place.pattern.firstTrack;
    p.cursorColumn = place.pattern.cursorColumn;
    p.cursorRow = place.pattern.cursorRow;
    p.settingsField = place.pattern.settingsField;
  }
  // The cursor never stands below the end of the structure the undo left.
  if (EndOfStructure(editor_) < CursorEntry(editor_)) CursorEnd(editor_);
}

bool UndoHistory::Undo(EditAction& action) {
  if (done_.empty() || open_) return false;
  Step step = std::move(done_.back());
  done_.pop_back();
  bytes_ -= step.Bytes();
  Apply(step, true);
  action = step.action;
  undone_.push_back(std::move(step));
  return true;
}

bool UndoHistory::Redo(EditAction& action) {
  if (undone_.empty() || open_) return false;
  Step step = std::move(undone_.back());
  undone_.pop_back();
  Apply(step, false);
  action = step.action;
  bytes_ += step.Bytes();
  done_.push_back(std::move(step));
  return true;
}

void UndoHistory::Trim() {
  while (bytes_ > kMaxBytes && !done_.empty()) {
    bytes_ -= done_.front().Bytes();
    done_.pop_front();
  }
}

}  // namespace editor
