// What exactly the command line says after the editor's own message: which check refused a
// soundtrack file, and which entry made playback stop at an illegal jump.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "song/song_header.h"

namespace cli {

// "it ends inside pattern 3 of 5", or "" when the file passes the loader's checks.
std::string RefusalDetail(std::span<const uint8_t> file);

// "entry 02: Go to #05 jumps forward": the entry playback stood at when it gave up.
std::string IllegalJumpDetail(const ::song::SongHeader& header, uint16_t entry);

}  // namespace cli
