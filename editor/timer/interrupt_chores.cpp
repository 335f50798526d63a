#include "editor/timer/interrupt_chores.h"

#include "editor/editor.h"
#include "editor/pattern/midi_keyboard.h"
#include "editor/pattern/note_preview.h"

namespace editor {

namespace {

// What the host's devices tell the user, on the player's message line. A port gone is a
// warning that stays; its return is said as our other words are.
void ShowHostNotice(Editor& editor, pc::HostNotice notice) {
  switch (notice) {
    case pc::HostNotice::MidiOutGone:
      editor.messages.ShowLasting({"MIDI out gone, music plays on"});
      break;
    case pc::HostNotice::MidiOutBack:
      editor.messages.Show({"MIDI out back"});
      break;
    case pc::HostNotice::None:
      break;
  }
}

}  // namespace

void EveryInterrupt(void* context) {
  Editor& editor = *static_cast<Editor*>(context);
  ShowHostNotice(editor, editor.machine.notices.Take());
  editor.messages.Interrupt();
  ReleasePreviewAtKeyUp(editor);
  NoteRowTimes(editor);
}

}  // namespace editor
