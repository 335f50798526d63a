/*
 * Sets up an editor ready to measure: the constructor maps and initialises a MIDI port, frames the
 * screen, fills a song through the editor's own edit calls, and draws both views last so that they
 * show the finished data.
 */
#include "bench/support/busy_editor.h"

#include "editor/pattern/pattern_view.h"
#include "editor/session/startup.h"
#include "editor/structure/main_screen.h"
#include "pc/dos_api/dos_calls.h"

namespace bench {

pc::MachineConfig QuietMachine() {
  pc::MachineConfig config;
  config.dos.echoToStdout = false;
  return config;
}

BusyEditor::BusyEditor() : mpu(0x330, bytes), editor(machine) {
  // Mapped first, so that the player's port.Init below finds a device at 0x330.
  machine.ports.Map(0x330, 2, mpu);
  pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs);
  editor.player.port.Init(0x330);
  editor::SetupTextScreen(editor);
  editor::DrawMainFrames(editor);
  editor::NewSong(editor);
  editor::SongEdit& edits = editor.edits;
  edits.AllocatePattern(editor.toolkit.Guard());
  edits.BeginAction(editor::EditAction::Note);
  for (int t = 0; t < song::kTracks; ++t) {
    for (int r = 0; r < song::kRows; ++r) {
      // Neighbouring cells differ: track 2, row 5 gets 0x15, 15 and 8. The last value stays within
      // 1 to 96.
      edits.SetCell(0, t, r, {uint8_t(0x10 | (r % 8)), uint8_t(r * 3), uint8_t(1 + (t + r) % 96)});
    }
  }
  // Entries 0 to 99 all play pattern 0, the only one allocated; entry 100 ends the list.
  for (int i = 0; i < 100; ++i) edits.SetOrderEntry(i, 0);
  edits.SetOrderEntry(100, song::kOrderStop);
  edits.EndAction();
  editor.pattern.showCellCursor = 1;
  editor::DrawStructureView(editor);
  editor::DrawPatternView(editor);
}

}  // namespace bench
