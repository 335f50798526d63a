// The ports window: this computer's MIDI outputs and inputs in a pick list, the ones in use
// marked. Taking an output sends the music there at once (a playing player is stopped, its
// notes released, and continued at the same place on the new output); taking an input reads it
// from then on, the notes the old one held sounding released. Under the ports, a row switches
// the recording of a live take's note-offs as cuts. Each choice is remembered in the user's
// configuration directory for the next start (pc/os/user_config.h).
#pragma once

#include <functional>

#include "pc/os/user_config.h"

namespace editor {

struct Editor;

// Shift+P in the structure editor, a key the design leaves without a meaning. False when the
// machine offers no choice of ports (the key then does nothing, as before).
bool PortsWindow(Editor& editor);

// Changes the ports file (read first: the other settings stay) with the music playing on; a
// file that cannot be written is said on the message line.
void RememberInPortsFile(Editor& editor, const std::function<void(pc::PortsConfig&)>& change);

// At start-up: a ports file that cannot be used is said on the message line (the sound devices
// have passed it over); the editor's own setting in it (note-offs recorded as cuts) is taken,
// unless the environment says otherwise.
void CheckPortsFile(Editor& editor);

}  // namespace editor
