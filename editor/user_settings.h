// The user's settings kept between runs (pc/os/user_config.h) as the editor meets them: the
// configuration directory its environment names, and the clock switches read at start-up.
#pragma once

#include <string>

namespace editor {

struct Editor;

// $XDG_CONFIG_HOME/notewright, else ~/.config/notewright, from the program's environment.
std::string UserConfigDirectory(Editor& editor);

// The clock out (NOTEWRIGHT_MIDI_CLOCK=on) and following the MIDI input's clock
// (NOTEWRIGHT_SYNC=in), each from its variable when it is set, else from the ports file's
// clock= and sync= lines. Read once at start-up: the clock then runs from the timer's start,
// playing or not, and the timer follows from its first interrupt.
void ReadClockSettings(Editor& editor);

}  // namespace editor
