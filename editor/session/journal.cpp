#include "editor/session/journal.h"

#include "editor/editor.h"
#include "pc/dos_psp.h"

namespace editor {

namespace {

// Past this the journal is written anew as one picture of the soundtrack.
constexpr size_t kCompactBytes = 8u << 20;

std::string Environment(Editor& editor, const char* name) {
  return pc::EnvironmentValue(editor.machine.memory, editor.machine.dos.PspSegment(), name)
      .value_or("");
}

}  // namespace

bool Journal::Start() {
  std::string directory =
      pc::StateDirectoryFor(Environment(editor_, "XDG_STATE_HOME"), Environment(editor_, "HOME"));
  if (!store_.Open(directory)) return false;
  if (!store_.BeginJournal(!editor_.machine.Deterministic())) return false;
  running_ = true;
  Rebase(true);
  return true;
}

void Journal::End() {
  if (!running_) return;
  Flush();
  store_.EndJournal(!clean_);
  running_ = false;
}

void Journal::Append(const std::vector<uint8_t>& bytes) {
  if (!running_) return;
  // A journal that cannot be written is given up rather than left half-true.
  if (!store_.Append(bytes.data(), bytes.size())) {
    store_.EndJournal(false);
    running_ = false;
  }
}

void Journal::CloseChanges() {
  if (changes_.empty()) return;
  AppendJournalRecord(pending_, JournalRecord::Changes, changes_);
  changes_.clear();
}

void Journal::Flush() {
  CloseChanges();
  if (pending_.empty() || !running_) {
    pending_.clear();
    return;
  }
  Append(pending_);
  pending_.clear();
  if (store_.JournalBytes() > kCompactBytes) Rebase(clean_);
}

void Journal::Rebase(bool clean) {
  if (!running_) return;
  // The picture holds every change so far, pending ones included.
  changes_.clear();
  pending_.clear();
  clean_ = clean;
  std::vector<uint8_t> bytes(kJournalMagic, kJournalMagic + kJournalMagicBytes);
  AppendJournalBase(bytes, *TakeSnapshot(editor_), clean);
  if (!store_.Replace(bytes)) {
    store_.EndJournal(false);
    running_ = false;
  }
}

void Journal::ActionEnded() {
  if (depth_ > 0) --depth_;
  Flush();
}

void Journal::ByteChanged(const SongPlace& place, uint8_t, uint8_t after) {
  if (!running_) return;
  AppendJournalChange(changes_, place, after);
  clean_ = false;
  // A change outside any action is written at once.
  if (depth_ == 0) Flush();
}

void Journal::AddRecord(JournalRecord kind, uint8_t pattern) {
  if (!running_) return;
  CloseChanges();
  const uint8_t payload[] = {pattern};
  AppendJournalRecord(pending_, kind, payload);
  clean_ = false;
  if (depth_ == 0) Flush();
}

void Journal::PatternAllocated(int pattern) {
  AddRecord(JournalRecord::Allocated, uint8_t(pattern));
}

void Journal::PatternReleased(int pattern) {
  AddRecord(JournalRecord::Released, uint8_t(pattern));
}

void Journal::SongReplaced() {
  // A loaded soundtrack equals its file; an erased or restored one has nowhere to come back
  // from but the journal.
  Rebase(replacing_ == EditAction::SongLoaded);
  replacing_ = EditAction::None;
}

void Journal::SongSaved() {
  Rebase(true);
}

}  // namespace editor
