#include "editor/session/journal.h"

#include <string>

#include "editor/editor.h"
#include "editor/session/undo_keys.h"
#include "pc/dos_psp.h"

namespace editor {

namespace {

// Past this the journal is written anew as one picture of the soundtrack.
constexpr size_t kCompactBytes = 8u << 20;

std::string Environment(Editor& editor, const char* name) {
  return pc::EnvironmentValue(editor.machine.memory, editor.machine.dos.PspSegment(), name)
      .value_or("");
}

// The reason, short enough to follow "Can't write journal: " on the 32-cell message line.
const char* ProblemText(pc::StateProblem problem) {
  switch (problem) {
    case pc::StateProblem::None:
      return "";
    case pc::StateProblem::NoDirectory:
      return "no state dir";
    case pc::StateProblem::DiskFull:
      return "disk full";
    case pc::StateProblem::QuotaFull:
      return "quota full";
    case pc::StateProblem::SizeLimit:
      return "size limit";
    case pc::StateProblem::ReadOnly:
      return "read-only";
    case pc::StateProblem::NoPermission:
      return "no access";
    case pc::StateProblem::NotDirectory:
      return "not a dir";
    case pc::StateProblem::DiskError:
      break;
  }
  return "disk error";
}

}  // namespace

bool Journal::Start() {
  std::string directory =
      pc::StateDirectoryFor(Environment(editor_, "XDG_STATE_HOME"), Environment(editor_, "HOME"));
  if (!store_.Open(directory) || !store_.BeginJournal(!editor_.machine.Deterministic())) {
    // Recovery off is never silent.
    std::string text = std::string("Recovery off: ") + ProblemText(store_.Problem());
    editor_.messages.ShowLasting({text.c_str()});
    return false;
  }
  store_.RemoveLeftovers();
  running_ = true;
  wantBase_ = false;
  told_ = false;
  Rebase(true, true);
  return true;
}

void Journal::End() {
  if (!running_) return;
  Flush();
  // A journal that could not take the last changes is kept: it still holds the earlier ones.
  store_.EndJournal(!clean_ || wantBase_);
  running_ = false;
}

void Journal::Failed() {
  wantBase_ = true;
  if (told_) return;
  told_ = true;
  std::string text = std::string("Can't write journal: ") + ProblemText(store_.Problem());
  editor_.messages.ShowLasting({text.c_str()});
}

void Journal::CloseChanges() {
  if (changes_.empty()) return;
  AppendJournalRecord(pending_, JournalRecord::Changes, changes_);
  ++pendingRecords_;
  changes_.clear();
}

void Journal::Flush() {
  CloseChanges();
  if (!running_) {
    pending_.clear();
    pendingRecords_ = 0;
    return;
  }
  if (!pending_.empty()) {
    std::vector<uint8_t> action;
    if (pendingRecords_ > 1) {
      AppendJournalRecord(action, JournalRecord::Group, pending_);
    } else {
      action.swap(pending_);
    }
    pending_.clear();
    pendingRecords_ = 0;
    // A store that stopped appending drops the bytes: the picture it waits for holds them.
    if (!store_.Append(action.data(), action.size())) Failed();
  }
  // The background sync may have found the disk failing, or taken the waiting bytes since.
  if (!store_.Whole()) Failed();
  if (wantBase_ || store_.JournalBytes() > kCompactBytes) Rebase(clean_, false);
}

void Journal::Rebase(bool clean, bool needed) {
  if (!running_) return;
  // The picture holds every change so far, pending ones included.
  changes_.clear();
  pending_.clear();
  pendingRecords_ = 0;
  clean_ = clean;
  std::vector<uint8_t> bytes(kJournalMagic, kJournalMagic + kJournalMagicBytes);
  AppendJournalBase(bytes, *TakeSnapshot(editor_), clean);
  if (store_.Replace(bytes)) {
    if (told_) ShowOwnMessage(editor_, "Journal written again");
    wantBase_ = false;
    told_ = false;
    return;
  }
  // What is on disk stays as it was; what it lacks waits in memory.
  if (needed) store_.StopAppending();
  Failed();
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
  ++pendingRecords_;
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
  Rebase(replacing_ == EditAction::SongLoaded, true);
  replacing_ = EditAction::None;
}

void Journal::SongSaved() {
  // The journal on disk still leads up to the saved soundtrack: it only says unsaved.
  Rebase(true, false);
}

}  // namespace editor
