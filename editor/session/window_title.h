// What the editor tells the window's title: the soundtrack's file name with the mark of unsaved
// changes, and in the pattern editor the octave and the instrument of the track under the
// cursor, none of which the 80x50 screen has room for.
#pragma once

#include <string>

#include "pc/window_title.h"

namespace editor {

struct Editor;

// The title's state as the editor stands now.
void DescribeTitle(const Editor& editor, pc::TitleState& state);

// The name the instrument lists give instrument byte `instrument` of the running instrument
// set ("Piano 1", "Standard Set"), without a list's number; "no instrument" for none.
std::string InstrumentName(const Editor& editor, uint8_t instrument);

}  // namespace editor
