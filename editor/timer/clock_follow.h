// The editor following an outside MIDI clock (NOTEWRIGHT_SYNC=in, or the ports window's
// switch): the timer's interrupts come on the clock (pc/clock_follower.h), and here the
// master's transport moves the player as the structure editor's keys would: Start as F1 from
// entry 0, Continue as F2 (or from the song position the master set), Stop as a stop. A clock
// lost while the music plays holds the player and says so; the clock's return plays on.
#pragma once

#include "pc/clock_follower.h"
#include "player/player.h"

namespace editor {

struct Editor;

// What following asks of the program's playback, which knows where the soundtrack is.
struct FollowPlayback {
  void* context = nullptr;
  // The player handed the soundtrack and started at entry 0 (the structure editor's F1 there).
  void (*startAtTop)(void* context) = nullptr;
  // F2: continues where the player stopped.
  void (*resume)(void* context) = nullptr;
  // Whether the player has played this soundtrack at all (else there is nothing to resume).
  bool (*started)(void* context) = nullptr;
};

// The transport of one interrupt, before the player's tick: moves `player` as the master
// asked, holds it when the clock is lost while it plays and plays on when the clock is back.
// `held` remembers a hold between interrupts. True when this interrupt began a hold, which the
// program says on its message line.
bool FollowTransport(pc::ClockFollower& follower, player::Player& player,
                     const FollowPlayback& playback, bool& held);

// Before the player's tick at every interrupt (`editor` is the Editor, the form the timer's
// hooks take). Does nothing unless the machine follows a clock.
void FollowBeforeTick(void* editor);
// After the tick: how many interrupts the coming row lasts, for the follower.
void FollowAfterTick(Editor& editor);

}  // namespace editor
