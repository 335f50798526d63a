// What the editor does at every timer interrupt beside the player's tick and the live displays:
// the work that follows the clock while the key loops wait (the message line's time, the note
// preview's key release, what the host's devices have to tell the user).
#pragma once

namespace editor {

// `editor` is the Editor; the form the timer's hooks take.
void EveryInterrupt(void* editor);

}  // namespace editor
