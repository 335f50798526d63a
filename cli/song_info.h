// What `notewright info` prints about a soundtrack: its names and date, the structure as the
// structure view lists it, the effect types, the instrument set it was saved with, and how
// long it plays.
#pragma once

#include <string>
#include <vector>

#include "cli/offline_run.h"
#include "song/song_header.h"

namespace cli {

// One line per entry up to and including the first Stop or Go-to entry (all 128 when there is
// none): the entry number in two hex digits, then the pattern's name and the transpose as
// "+" or "-" and two hex digits, or "Stop!", or "Go to #" and the target in two hex digits.
std::vector<std::string> StructureLines(const ::song::SongHeader& header);

// The list items of the menu's reverb and chorus type lists, without their padding.
std::string ReverbTypeName(uint8_t type);
std::string ChorusTypeName(uint8_t type);

// "GS", "GM", "MT-32", or the number when it is none of them.
std::string InstrumentSetName(uint16_t set);
// The info line's plain words for the saved instrument set and program mode.
std::string SavedFor(uint16_t set, uint16_t gmMode);

// The whole report; `record` is a run from entry 0 with one loop.
std::string DescribeSong(const RunSummary& record);

}  // namespace cli
