#include "editor/timer/clock_follow.h"

#include "editor/editor.h"
#include "editor/playback.h"

namespace editor {
namespace {

// The song position the master set, or where it stopped: a Continue plays on from there.
void ContinueFromMaster(pc::ClockFollower& follower, player::Player& player,
                        const FollowPlayback& playback) {
  const std::optional<uint32_t> position = follower.TakeSongPosition();
  if (position) {
    if (player.Playing()) player.Stop();
    playback.startAtTop(playback.context);
    player.Locate(*position);
  } else if (player.Playing()) {
    return;  // playing already: nothing to continue
  } else if (playback.started(playback.context)) {
    playback.resume(playback.context);
  } else {
    playback.startAtTop(playback.context);
    player.Locate(0);  // a Continue at the top: no Start goes out from here
  }
}

}  // namespace

bool FollowTransport(pc::ClockFollower& follower, player::Player& player,
                     const FollowPlayback& playback, bool& held) {
  player.clock.followedInterruptNs = follower.InterruptPeriodNs();
  switch (follower.TakeEvent()) {
    case pc::FollowEvent::Start:
      held = false;
      if (player.Playing()) player.Stop();
      playback.startAtTop(playback.context);
      break;
    case pc::FollowEvent::Continue:
      held = false;
      ContinueFromMaster(follower, player, playback);
      break;
    case pc::FollowEvent::Stop:
      held = false;
      if (player.Playing()) player.Stop();
      break;
    case pc::FollowEvent::ClockBack:
      if (held) {
        held = false;
        playback.resume(playback.context);
      }
      break;
    case pc::FollowEvent::None:
      break;
  }
  // Held, not stopped for good: every note is released (a hold may last long, and a note
  // left sounding would drone through it), and the position kept for the clock's return.
  if (follower.ClockLost() && player.Playing()) {
    player.Stop();
    held = true;
    return true;
  }
  return false;
}

void FollowBeforeTick(void* context) {
  Editor& editor = *static_cast<Editor*>(context);
  pc::Machine& machine = editor.machine;
  if (!machine.FollowingClock()) {
    editor.player.clock.followedInterruptNs = 0;
    editor.clockHeld = false;
    return;
  }
  FollowPlayback playback;
  playback.context = &editor;
  playback.startAtTop = [](void* self) { StartPlayback(*static_cast<Editor*>(self), 0); };
  // The player's own line blanks the hold's words as the rows play on.
  playback.resume = [](void* self) { ResumePlayback(*static_cast<Editor*>(self)); };
  playback.started = [](void* self) { return static_cast<Editor*>(self)->playbackStarted; };
  if (FollowTransport(machine.follower, editor.player, playback, editor.clockHeld))
    editor.messages.ShowLasting({"No MIDI clock: holding"});
}

void FollowAfterTick(Editor& editor) {
  if (!editor.machine.FollowingClock()) return;
  pc::ClockFollower& follower = editor.machine.follower;
  follower.SetRowTicks(editor.timer.rowTicks);
  follower.SetPlaying(editor.player.Playing());
}

}  // namespace editor
