// An editor on a deterministic machine of its own, started as far as the structure editor's main
// loop, with an MPU-401 at 0x330 whose bytes the test can read.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/editor.h"
#include "editor/session/startup.h"
#include "editor/structure/main_screen.h"
#include "pc/dos_api/dos_calls.h"
#include "pc/mpu401.h"

namespace editor::testing {

class RecordedBytes : public pc::MidiByteSink {
 public:
  void Byte(uint8_t value) override { bytes.push_back(value); }
  std::vector<uint8_t> bytes;
};

inline pc::MachineConfig QuietMachine() {
  pc::MachineConfig config;
  config.dos.echoToStdout = false;
  return config;
}

struct EditorRig {
  explicit EditorRig(pc::MachineConfig config = QuietMachine())
      : machine(std::move(config)), mpu(0x330, midi), editor(machine) {
    machine.ports.Map(0x330, 2, mpu);
  }

  // What start-up does before it enters the main loop, without the splash and the options.
  void StartUp() {
    pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs);
    if (editor.player.port.Init(0x330) != player::MpuPort::kInitFailed) {
      editor.stage = StartupStage::PortReady;
    }
    SetupTextScreen(editor);
    DrawMainFrames(editor);
    if (editor.timer.TimerInstall()) editor.stage = StartupStage::TimerRunning;
    NewSong(editor);
    editor.stage = StartupStage::SongReady;
  }

  pc::Machine machine;
  RecordedBytes midi;
  pc::Mpu401 mpu;
  Editor editor;
};

}  // namespace editor::testing
