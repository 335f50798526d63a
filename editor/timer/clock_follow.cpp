#include "editor/timer/clock_follow.h"

#include "editor/editor.h"
#include "editor/playback.h"

namespace editor {
namespace {

// The song position the master set, or where it stopped: a Continue plays on from there.
void ContinueFromMaster(Editor& editor, pc::ClockFollower& follower) {
  player::Player& player = editor.player;
  const std::optional<uint32_t> position = follower.TakeSongPosition();
  if (position) {
    if (player.Playing()) player.Stop();
    StartPlayback(editor, 0);
    player.Locate(*position);
  } else if (player.Playing()) {
    return;  // playing already: nothing to continue
  } else if (editor.playbackStarted) {
    ResumePlayback(editor);
  } else {
    StartPlayback(editor, 0);
    player.Locate(0);  // a Continue at the top: no Start goes out from here
  }
}

}  // namespace

void FollowBeforeTick(void* context) {
  Editor& editor = *static_cast<Editor*>(context);
  pc::Machine& machine = editor.machine;
  player::Player& player = editor.player;
  if (!machine.FollowingClock()) {
    player.clock.followedInterruptNs = 0;
    editor.clockHeld = false;
    return;
  }
  pc::ClockFollower& follower = machine.follower;
  player.clock.followedInterruptNs = follower.InterruptPeriodNs();
  switch (follower.TakeEvent()) {
    case pc::FollowEvent::Start:
      editor.clockHeld = false;
      if (player.Playing()) player.Stop();
      StartPlayback(editor, 0);
      break;
    case pc::FollowEvent::Continue:
      editor.clockHeld = false;
      ContinueFromMaster(editor, follower);
      break;
    case pc::FollowEvent::Stop:
      editor.clockHeld = false;
      if (player.Playing()) player.Stop();
      break;
    case pc::FollowEvent::ClockBack:
      if (editor.clockHeld) {
        editor.clockHeld = false;
        // The player's own line blanks the hold's words as the rows play on.
        ResumePlayback(editor);
      }
      break;
    case pc::FollowEvent::None:
      break;
  }
  // Held, not stopped for good: every note is released (a hold may last long, and a note
  // left sounding would drone through it), and the position kept for the clock's return.
  if (follower.ClockLost() && player.Playing()) {
    player.Stop();
    editor.clockHeld = true;
    editor.messages.ShowLasting({"No MIDI clock: holding"});
  }
}

void FollowAfterTick(Editor& editor) {
  if (!editor.machine.FollowingClock()) return;
  pc::ClockFollower& follower = editor.machine.follower;
  follower.SetRowTicks(editor.timer.rowTicks);
  follower.SetPlaying(editor.player.Playing());
}

}  // namespace editor
