// Everything the editor program owns for its whole run.
#pragma once

#include <array>
#include <cstdint>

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

  StartupStage stage = StartupStage::Started;
  uint8_t startVideoMode = 0;
  uint8_t startVerifyFlag = 0;
  // The SOUND value (at most 64 characters), "\AWEUTIL.COM" and a zero byte.
  std::array<char, 128> utilityPath{};
};

// The program entry: runs start-up and, for now, ends through Shutdown once the empty
// soundtrack exists. Never returns.
[[noreturn]] void Startup(Editor& editor);
// The orderly end: stops the player, frees the soundtrack, restores the timer, the video mode
// and the verify flag, says goodbye. Never returns.
[[noreturn]] void Shutdown(Editor& editor);
// The editor's 80x50 text screen with its title bar.
void SetupTextScreen(Editor& editor);
// Creates the empty soundtrack; stops the player and resets the editors around it.
void NewSong(Editor& editor);

}  // namespace editor
