// The host sound libraries' own messages (ALSA's "ALSA lib ..." lines, libjack's attempts to
// reach a server, FluidSynth's errors) are caught by their log hooks instead of reaching the
// terminal. The program says what went wrong in one line of its own, with the library's last
// word when it helps.
#pragma once

#include <string>

namespace pc {

enum class HostLibrary { Alsa, Jack, FluidSynth };

// Installs the hooks. Cheap and idempotent: every backend calls it before it first touches its
// library. The hooks never allocate and never wait (a message that arrives while another is
// being stored is dropped), so a library may log from a real-time thread.
void QuietenHostLibraries();

// The last error-level message a library logged since the hooks were installed, or "".
std::string LastLibraryMessage(HostLibrary library);

// " (FluidSynth: expected RIFF chunk id ...)", or "" when the library said nothing.
std::string LibraryDetail(HostLibrary library);

}  // namespace pc
