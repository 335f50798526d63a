// The editor following an outside MIDI clock (NOTEWRIGHT_SYNC=in, or the ports window's
// switch): the timer's interrupts come on the clock (pc/clock_follower.h), and here the
// master's transport moves the player as the structure editor's keys would: Start as F1 from
// entry 0, Continue as F2 (or from the song position the master set), Stop as a stop. A clock
// lost while the music plays holds the player and says so; the clock's return plays on.
#pragma once

namespace editor {

struct Editor;

// Before the player's tick at every interrupt (`editor` is the Editor, the form the timer's
// hooks take). Does nothing unless the machine follows a clock.
void FollowBeforeTick(void* editor);
// After the tick: how many interrupts the coming row lasts, for the follower.
void FollowAfterTick(Editor& editor);

}  // namespace editor
