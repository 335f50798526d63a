// play and render are a program of their own, notewright-sound, which alone loads the
// synthesizer and the audio and MIDI libraries: the launcher hands the command line over to it.
#pragma once

#include <string>
#include <vector>

namespace cli {

// True for "play" and "render".
bool IsSoundToolName(const std::string& word);

// Replaces this process by the sound tools running `name` with `arguments`: those installed
// beside the launcher, or, in a build tree, the ones built beside it. Returns an exit status only
// when they cannot be started (said).
int RunSoundTool(const std::string& name, const std::vector<std::string>& arguments,
                 const char* argv0);

}  // namespace cli
