// The pick lists of the track-settings mode: the instrument list of the chosen instrument set,
// the drum sets and the value ranges of velocity, reverb, chorus and pan.
#pragma once

#include <cstdint>

#include "editor/track_settings/settings_fields.h"
#include "song/midi_mode.h"

namespace editor {

struct Editor;

// What the mode does after a list.
enum class AfterList : uint8_t { Stay, BackToCellMode };

struct InstrumentList {
  const char* items = nullptr;
  int count = 0;
};
InstrumentList InstrumentListOf(song::InstrumentSet set);

// Where the instrument list opens: the box's first item and the bar's row in it.
struct ListStart {
  int firstItem = 0;
  int barRow = 0;
};
// Keeps instrument `instrument` (0xFF for none) in view, on the sixth line where the list allows;
// `last` is the list's last index.
ListStart InstrumentListStart(uint8_t instrument, int last);

// I, or Enter on the instrument field. A drum track gets the drum-set list; an instrument no
// list shows does nothing. A choice for a track that had an instrument ends the mode.
AfterList ChooseInstrument(Editor& editor);
// D.
void ChooseDrumSet(Editor& editor);
// V, R, C, P, or Enter on their fields.
void ChooseValueRange(Editor& editor, SettingsField field);

}  // namespace editor
