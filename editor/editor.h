// Everything the editor program owns for its whole run.
#pragma once

#include <array>
#include <cstdint>

#include "editor/journal.h"
#include "editor/manual_state.h"
#include "editor/menu_state.h"
#include "editor/mixer_state.h"
#include "editor/pattern_editing.h"
#include "editor/song_edit.h"
#include "editor/undo_history.h"
#include "editor/unsaved_changes.h"
#include "pc/machine.h"
#include "player/editor_cursors.h"
#include "player/player.h"
#include "player/timer_tick.h"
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
  player::StructureEditorState structure;
  player::PatternEditorState pattern;
  player::TimerTick timer;
  // Every change to the soundtrack goes through here.
  SongEdit edits{soundtrack, machine.memory};
  // Listens at the edit door from the start.
  UndoHistory history{*this};
  // Every change on disk as it is made, for the next start to offer back after a crash.
  Journal journal{*this};
  // What Exit! would lose, for the window title.
  UnsavedChanges unsaved;
  PatternEditing patternEditing;
  MenuState menu;
  ManualState manual;
  MixerState mixer;

  // The loop's own view of trace mode, worked out at the top of each of its passes.
  bool traceFollows = false;
  // Set by a playback start, cleared by a new or loaded soundtrack: only then does the player's
  // position belong to the soundtrack in memory.
  bool playbackStarted = false;

  StartupStage stage = StartupStage::Started;
  uint8_t startVideoMode = 0;
  uint8_t startVerifyFlag = 0;
  // The SOUND value (at most 64 characters), "\AWEUTIL.COM" and a zero byte.
  std::array<char, 128> utilityPath{};
};

// The program entry: runs start-up and the structure editor's main loop. Never returns.
[[noreturn]] void Startup(Editor& editor);
// The orderly end: stops the player, frees the soundtrack, restores the timer, the video mode
// and the verify flag, says goodbye. Never returns.
[[noreturn]] void Shutdown(Editor& editor);
// The editor's 80x50 text screen with its title bar.
void SetupTextScreen(Editor& editor);
// Creates the empty soundtrack; stops the player and resets the editors around it.
void NewSong(Editor& editor);
// What a new or loaded soundtrack asks of the editor: the player stopped and its preview note
// released, the mutes cleared, the cursors and octave reset. For LoadSoundtrack too.
song::NewSongHooks NewSongHooks(Editor& editor);
// The cursors follow the music: trace mode is on and the player plays.
inline bool TraceFollows(const Editor& editor) {
  return editor.pattern.traceMode != 0 && editor.player.playing != 0;
}

}  // namespace editor
