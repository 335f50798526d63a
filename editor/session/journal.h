// The journal of this run: every change to the soundtrack, appended to a file in the user's
// state directory as the actions end, so that a crash, a killed process, a power cut or an
// Exit without saving loses nothing the next start cannot offer back.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/session/journal_format.h"
#include "editor/song_edit.h"
#include "pc/state/state_store.h"

namespace editor {

struct Editor;

class Journal : public SongEditListener {
 public:
  explicit Journal(Editor& editor) : editor_(editor) {}

  // Opens the state directory the environment names and starts this run's journal from the
  // soundtrack in memory (clean: it equals its file, or is the empty song). False when there is
  // no state directory to write to; the editor then runs without one, and the message line
  // says why.
  bool Start();
  // At the orderly end: the journal stays when the soundtrack has unsaved changes.
  void End();
  bool Clean() const { return clean_; }
  // False while changes wait in memory for a disk that refused them.
  bool OnDisk() const { return !wantBase_; }
  pc::StateStore& Store() { return store_; }

  // SongEditListener.
  void ActionBegun(EditAction) override { ++depth_; }
  void ActionEnded() override;
  void ByteChanged(const SongPlace& place, uint8_t before, uint8_t after) override;
  void PatternAllocated(int pattern) override;
  void PatternReleased(int pattern) override;
  void SongReplacing(EditAction action) override { replacing_ = action; }
  void SongReplaced() override;
  void SongSaved() override;

 private:
  // Closes the pending Changes record into the action's bytes.
  void CloseChanges();
  // Writes the action's bytes in one write, so that a kill keeps an action whole or not at all.
  // An action of several records goes as one group record, taken whole or not at all.
  void Flush();
  // The journal written anew as one picture of the soundtrack. `needed`: the soundtrack was
  // replaced, so the old journal no longer leads up to it and nothing may be appended to it
  // until a picture is written.
  void Rebase(bool clean, bool needed);
  void AddRecord(JournalRecord kind, uint8_t pattern);
  // A write the disk refused: said once on the message line; the changes wait in memory (the
  // store's waiting bytes, and the soundtrack itself) until a picture of it can be written.
  void Failed();

  Editor& editor_;
  pc::StateStore store_;
  bool running_ = false;
  bool clean_ = true;
  int depth_ = 0;
  EditAction replacing_ = EditAction::None;
  std::vector<uint8_t> changes_;  // the payload of the Changes record not yet closed
  std::vector<uint8_t> pending_;  // the action's records not yet written
  int pendingRecords_ = 0;
  bool wantBase_ = false;  // a write failed: a picture is due as soon as the disk takes one
  bool told_ = false;      // the message line has said so
};

}  // namespace editor
