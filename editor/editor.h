// Everything the editor program owns for its whole run.
#pragma once

#include <array>
#include <cstdint>

#include "editor/dialogs/manual_state.h"
#include "editor/dialogs/menu_state.h"
#include "editor/dialogs/mixer_state.h"
#include "editor/editor_cursors.h"
#include "editor/pattern/midi_keyboard.h"
#include "editor/pattern/pattern_editor_state.h"
#include "editor/session/journal.h"
#include "editor/session/undo_history.h"
#include "editor/session/unsaved_changes.h"
#include "editor/song_edit.h"
#include "editor/timer/message_line.h"
#include "editor/timer/timer_tick.h"
#include "pc/machine.h"
#include "player/player.h"
#include "song/midi_mode.h"
#include "song/soundtrack.h"
#include "ui/toolkit.h"

namespace editor {

// What start-up has done so far, so that Shutdown undoes exactly that.
enum class StartupStage : uint8_t {
  Started,       // memory, video mode and verify flag remembered
  PortReady,     // the MPU-401 is in UART mode: MIDI may be sent
  TimerRunning,  // the timer handler is installed
  SongReady,     // the empty soundtrack exists
};

struct Editor {
  explicit Editor(pc::Machine& machine);
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  pc::Machine& machine;
  ui::UiToolkit toolkit;
  song::MidiMode midiMode;
  song::Soundtrack soundtrack;
  player::Player player;
  editor::StructureEditorState structure;
  editor::PatternEditorState pattern;
  editor::TimerTick timer;
  // Every change to the soundtrack goes through here.
  SongEdit edits{soundtrack, machine.memory};
  // Listens at the edit door from the start.
  UndoHistory history{*this};
  // Every change on disk as it is made, for the next start to offer back after a crash.
  Journal journal{*this};
  // The editor's own words on the player's message line; a change takes them away.
  MessageLine messages{machine.memory};
  // What Exit! would lose, for the window title.
  UnsavedChanges unsaved;
  PatternEditing patternEditing;
  // What the MIDI keyboard's notes are doing (entered, sounding through).
  MidiKeyboardState midiKeyboard;
  MenuState menu;
  ManualState manual;
  MixerState mixer;

  // The loop's own view of trace mode, worked out at the top of each of its passes.
  bool traceFollows = false;
  // Set by a playback start, cleared by a new or loaded soundtrack: only then does the player's
  // position belong to the soundtrack in memory.
  bool playbackStarted = false;
  // The player was held for want of the outside clock it follows: the clock's return plays on.
  bool clockHeld = false;

  StartupStage stage = StartupStage::Started;
  uint8_t startVideoMode = 0;
  uint8_t startVerifyFlag = 0;
  // The SOUND value (at most 64 characters), "\AWEUTIL.COM" and a zero byte.
  std::array<char, 128> utilityPath{};
};

// The cursors follow the music: trace mode is on and the player plays.
inline bool TraceFollows(const Editor& editor) {
  return editor.pattern.traceMode != 0 && editor.player.Playing();
}

}  // namespace editor
