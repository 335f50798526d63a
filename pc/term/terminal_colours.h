// How the terminal is told a colour: as 24-bit RGB where it shows those, otherwise as the
// nearest entry of xterm's 256-colour palette.
#pragma once

#include <cstdint>

namespace pc {

enum class TerminalColours : uint8_t {
  Direct,      // SGR 38;2;R;G;B and 48;2;R;G;B
  Palette256,  // SGR 38;5;N and 48;5;N
};

// The choice for a terminal whose COLORTERM is `colorterm` (null when unset) and whose terminfo
// entry gives `terminfoColours` colours (-1 when it has none or does not say): COLORTERM
// "truecolor" or "24bit", or a terminfo entry of 2^24 colours (xterm-direct), mean 24-bit.
TerminalColours TerminalColoursFor(const char* colorterm, int terminfoColours);

// The same for the terminal on `fd`, from the environment and the terminfo entry of TERM.
TerminalColours DetectTerminalColours(int fd);

// The palette entry (16..255: the 6x6x6 cube and the grey ramp, never the 16 colours the user's
// theme redefines) nearest to 0x00RRGGBB.
uint8_t NearestPaletteEntry(uint32_t rgb);

}  // namespace pc
