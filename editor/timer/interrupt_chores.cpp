#include "editor/timer/interrupt_chores.h"

#include "editor/editor.h"
#include "editor/pattern/midi_keyboard.h"
#include "editor/pattern/note_preview.h"
#include "editor/playback.h"
#include "editor/timer/clock_follow.h"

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
      // A synthesizer started again has forgotten the instruments and the effect types.
      IntroduceNewOutput(editor);
      editor.messages.Show({"MIDI out back"});
      break;
    case pc::HostNotice::MidiInGone:
      // No note-off will come from it for the notes it holds sounding.
      ReleaseInputNotes(editor);
      editor.messages.ShowLasting({"MIDI in gone"});
      break;
    case pc::HostNotice::MidiInBack:
      editor.messages.Show({"MIDI in back"});
      break;
    case pc::HostNotice::None:
      break;
  }
}

// Nothing the next interrupts would do while the main flow waits: no music and no MIDI clock,
// no bar of the note meter still falling, no words of ours counting down, no preview waiting for
// its key's release. The timer may then rest until the main flow takes a key.
bool NothingToDo(const Editor& editor) {
  // A MIDI clock out keeps running while the music is stopped: every interrupt sends its part.
  if (editor.player.Playing() || editor.player.clock.on || editor.messages.Counting()) return false;
  // A followed clock is heard at every interrupt, and its Start must find the timer awake.
  if (editor.machine.FollowingClock()) return false;
  const PatternEditing& pattern = editor.patternEditing;
  if (pattern.previewNote != kNoPreviewNote && pattern.previewKey != 0) return false;
  for (uint8_t level : editor.timer.meter.meterLevel)
    if (level != 0) return false;
  for (uint8_t velocity : editor.player.meterVelocity)
    if (velocity != 0) return false;
  return true;
}

}  // namespace

void EveryInterrupt(void* context) {
  Editor& editor = *static_cast<Editor*>(context);
  ShowHostNotice(editor, editor.machine.notices.Take());
  editor.messages.Interrupt();
  ReleasePreviewAtKeyUp(editor);
  NoteRowTimes(editor);
  FollowAfterTick(editor);
  editor.machine.AllowTimerRest(NothingToDo(editor));
}

}  // namespace editor
