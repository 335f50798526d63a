// Starting and continuing the player on the soundtrack in memory: the structure editor's F1 and
// F2, and the pattern editor's play key through the pattern-play slot.
#pragma once

#include <cstdint>

namespace editor {

struct Editor;

// Hands the player the soundtrack and starts it at `entry` (the structure's own playback, or the
// pattern editor's through the pattern-play slot); `follow` 0 repeats that one entry's pattern.
void StartPlayback(Editor& editor, int entry, uint16_t follow = 1);
// F2: continues where the player stopped, when it has played this soundtrack at all.
void ResumePlayback(Editor& editor);
// The MIDI goes to an output that has heard nothing of this run (another port was chosen, or
// the one in use came back as a new client): the programs and controllers go out again as the
// next notes need them, and the song's effect types at once.
void IntroduceNewOutput(Editor& editor);

}  // namespace editor
