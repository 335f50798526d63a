// The editor's own words on the player's message line (what an undo or a redo did, where an
// undo works): shown for a few seconds, or until the next change to the soundtrack, and then
// the cells they covered come back. The player's own messages on that line keep their rules:
// words the player has written over are left to it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "editor/song_edit.h"
#include "pc/memory.h"

namespace editor {

class MessageLine : public SongEditListener {
 public:
  // About four seconds at the editor's 36.4 interrupts a second.
  static constexpr int kShownInterrupts = 146;
  static constexpr int kWidth = 32;

  explicit MessageLine(pc::Memory& memory) : memory_(memory) {}
  MessageLine(const MessageLine&) = delete;
  MessageLine& operator=(const MessageLine&) = delete;

  // The parts one after another, cut at the line's width, blanks to its end.
  void Show(std::initializer_list<const char*> parts);
  // The same for a warning the user must not miss (the journal cannot be written): it stays
  // until other words of ours, or the player's, take its place.
  void ShowLasting(std::initializer_list<const char*> parts);
  // Called at every timer interrupt: the words go when their time is up. The interrupts are the
  // clock, as for everything else the program times.
  void Interrupt();
  // Words whose time is still running out: the interrupts have something to do for them.
  bool Counting() const { return pending_ && !lasting_; }

  // SongEditListener: a change to the soundtrack takes the words away.
  void ActionBegun(EditAction action) override {
    listening_ = action == EditAction::PatternPlaySlot;
  }
  void ActionEnded() override { listening_ = false; }
  void ByteChanged(const SongPlace&, uint8_t, uint8_t) override { Changed(); }
  void PatternAllocated(int) override { Changed(); }
  void PatternReleased(int) override { Changed(); }
  void SongReplacing(EditAction) override {}
  void SongReplaced() override { Changed(); }

 private:
  struct Cell {
    uint8_t character = 0;
    uint8_t attribute = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  using Cells = std::array<Cell, kWidth>;

  void Changed() {
    if (!listening_) Take();
  }
  // The words go now.
  void Take();
  // What the words covered comes back, if the line shows them.
  void PutBack();
  Cells Read() const;
  void Write(const Cells& cells);

  pc::Memory& memory_;
  Cells shown_{};
  Cells covered_{};  // what the line held before the first of the words now showing
  int interruptsLeft_ = 0;
  // Words of ours that have not gone yet: their time may be up while a box hides them. Words
  // the player has written over stay pending, harmlessly, until the next words.
  bool pending_ = false;
  bool listening_ = false;  // inside the pattern editor's F1, which is no edit
  bool lasting_ = false;    // the words shown are a warning: neither time nor a change takes it
};

}  // namespace editor
