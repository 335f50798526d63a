// The text forms of the driver's dumps: the text page, its attributes, one cell, the MIDI log.
// Each returns whole lines ending in "\n", ready to be written out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/midi_router.h"

namespace pc {

// `text` is the text page: 80 cells a row, character then attribute.
std::string ScreenDump(const uint8_t* text, int rows);
std::string AttrsDump(const uint8_t* text, int rows);
std::string CellDump(const uint8_t* text, int x, int y);
// One line per interrupt number that wrote bytes; "midi: none" when there are none.
std::string MidiDump(const std::vector<MidiLogEntry>& entries);
// The same with each line's time, in microseconds of machine time to the nanosecond
// ("12 @329589.843: 90 3C 68"): a new line where the interrupt or the time changes.
std::string MidiTimesDump(const std::vector<MidiLogEntry>& entries);

}  // namespace pc
