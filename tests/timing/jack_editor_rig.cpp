/*
 * Brings up an editor with a one-track song, fires its timer interrupts at a real-time pace, and
 * works out from a recording which notes are still held. The functions keep no state of their own:
 * it lies in the editor, its machine and the receiver.
 */
#include "tests/timing/jack_editor_rig.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "editor/session/startup.h"
#include "editor/structure/main_screen.h"
#include "pc/dos_api/dos_calls.h"

namespace timing {

void PlayTicks(pc::Machine& machine, int ticks) {
  for (int i = 0; i < ticks; ++i) {
    machine.FireTimerInterrupt();
    // The sleep lasts at least this long, so ten ticks take 274.65 ms or more.
    std::this_thread::sleep_for(std::chrono::microseconds(27465));
  }
}

std::set<std::pair<int, int>> Sounding(const testsupport::JackReceiver& receiver) {
  // As a set, it holds a key struck twice only once, and a single note-off ends it.
  std::set<std::pair<int, int>> sounding;
  for (int i = 0; i < receiver.Count(); ++i) {
    const testsupport::JackReceiver::Event& event = receiver.At(i);
    const int kind = event.bytes[0] & 0xF0, channel = event.bytes[0] & 0x0F;
    if (kind == 0x90 && event.bytes[2] != 0) sounding.insert({channel, event.bytes[1]});
    if (kind == 0x80 || (kind == 0x90 && event.bytes[2] == 0))
      sounding.erase({channel, event.bytes[1]});
    // Controller 123 is All Notes Off: it ends the notes of its own channel only.
    if (kind == 0xB0 && event.bytes[1] == 123)
      std::erase_if(sounding, [&](const auto& note) { return note.first == channel; });
  }
  return sounding;
}

bool StartEditorWithRowSong(editor::Editor& editor) {
  pc::Machine& machine = editor.machine;
  pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs);
  if (editor.player.port.Init(0x330) == player::MpuPort::kInitFailed) return false;
  // The stage moves on only after its step has succeeded, so a false return leaves it at the last
  // one reached.
  editor.stage = editor::StartupStage::PortReady;
  editor::SetupTextScreen(editor);
  editor::DrawMainFrames(editor);
  if (!editor.timer.TimerInstall()) return false;
  editor.stage = editor::StartupStage::TimerRunning;
  editor::NewSong(editor);
  editor.stage = editor::StartupStage::SongReady;
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  editor.edits.BeginAction(editor::EditAction::Note);
  // Keys run 49 to 53 and repeat, so row 7 has key 51 and neighbouring rows always differ.
  for (int row = 0; row < 64; ++row) editor.edits.SetNote(0, 0, row, uint8_t(49 + row % 5));
  editor.edits.SetTrackSetting(song::TrackSetting::Instrument, 0, 0, 40);
  editor.edits.SetOrderEntry(0, 0);
  editor.edits.EndAction();
  return true;
}

}  // namespace timing
