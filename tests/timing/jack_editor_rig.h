// Test support: the whole editor on a host session whose MIDI goes to a JACK client of the
// test's own, with a song of a note on every row of track 1, and the interrupts fired by the
// test in step with real time (the JACK sink maps machine time onto its frames).
#pragma once

#include <set>
#include <string>
#include <utility>

#include "editor/editor.h"
#include "pc/host/host_session.h"
#include "tests/support/jack_test_server.h"
#include "tests/timing/jack_session.h"

namespace timing {

// Fires `ticks` interrupts, one a timer period.
void PlayTicks(pc::Machine& machine, int ticks);

// Notes still sounding after everything the receiver got: (channel, key) pairs. A note-off
// of a note the receiver never heard start counts for nothing.
std::set<std::pair<int, int>> Sounding(const testsupport::JackReceiver& receiver);

// Brings `editor` up as the program's start does (the MPU-401, the text screen, the timer),
// with the song: a note on every row of track 1, an instrument other than the first, pattern
// 0 in entry 0. False when the MPU or the timer could not be had.
bool StartEditorWithRowSong(editor::Editor& editor);

}  // namespace timing
