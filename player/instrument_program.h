// What an instrument byte of a track's settings sends: the one rule for the player's rows and
// the editor's note preview, so that a previewed note sounds as the played one does.
#pragma once

#include <cstdint>

namespace player {

// Instrument bytes the program-selection tables do not define (189..239 with the GS set,
// 128..239 otherwise, 0xF9..0xFE) can only come from a file or a typed number; they play as
// instrument 0, like 0xFF (none), so that no table is read past its end and they never land on
// the drum channel by sorting after the drum sets.
uint8_t PlayableInstrument(uint8_t instrument, bool gmMode);

// The bank select value (controller 0) and the program change that come before a note of
// `instrument`; no bank LSB (controller 32) is ever sent.
struct BankProgram {
  uint8_t bank = 0;
  uint8_t program = 0;
};
BankProgram InstrumentBankProgram(uint8_t instrument, bool gmMode);

}  // namespace player
