#include "player/instrument_program.h"

#include "song/instrument_tables.h"

namespace player {

uint8_t PlayableInstrument(uint8_t instrument, bool gmMode) {
  if (::song::IsDrumSet(instrument)) return instrument;
  int count = gmMode ? 128 : ::song::kGsInstrumentCount;
  return instrument < count ? instrument : 0;
}

BankProgram InstrumentBankProgram(uint8_t instrument, bool gmMode) {
  instrument = PlayableInstrument(instrument, gmMode);
  if (::song::IsDrumSet(instrument)) {
    // General MIDI has one drum kit; a GS module picks the set by program.
    return {0, gmMode ? uint8_t(0) : ::song::kDrumSetPrograms[instrument - ::song::kFirstDrumSet]};
  }
  if (gmMode) return {0, instrument};
  const ::song::GsInstrument& gs = ::song::kGsInstrumentTable[instrument];
  return {gs.bank, gs.program};
}

}  // namespace player
