// Code page 437, the character set of the text page, as Unicode: for text dumps and anything
// else that shows the screen's characters on the host.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// The glyph the VGA shows for the code: 0x01..0x1F and 0x7F are the graphic symbols (smileys,
// arrows, the house), not control characters; 0x00 is shown blank (U+0020).
char32_t Cp437ToUnicode(uint8_t code);

// Appends the code's glyph to `out` as UTF-8.
void AppendCp437AsUtf8(uint8_t code, std::string& out);

}  // namespace pc
