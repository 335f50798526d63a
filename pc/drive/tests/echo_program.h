// A tiny DOS program that shows what the script driver gives it, for the driver's tests:
// it echoes every key onto the text page and tells the key's pair and the shift flags, and it
// writes MIDI bytes to an MPU-401 of its own from its timer handler and from its key loop.
#pragma once

#include <cstdint>

namespace pc {
class Machine;
}

namespace echo {

inline constexpr uint16_t kMpuBase = 0x300;
inline constexpr int kEchoRow = 1;  // the typed characters, from column 0
inline constexpr uint8_t kEchoAttribute = 0x1E;
inline constexpr int kLastKeyRow = 2;  // "CC SS FF": character, scan code, shift flags
inline constexpr int kEscStatus = 7;   // Esc returns this
inline constexpr int kAltXStatus = 5;  // Alt+X ends the program with this

// On every timer interrupt: B0 10 ff (ff: the low nibble of the shift flags at that moment).
// On every key: C0 ss (ss: the key's scan code, low seven bits).
// "L" switches to 50 rows; Esc returns kEscStatus; Alt+X prints "bye" through DOS and
// terminates through DOS with kAltXStatus.
int Main(pc::Machine& machine);

}  // namespace echo
