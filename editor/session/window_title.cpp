#include "editor/session/window_title.h"

#include <string_view>

#include "editor/data/pick_items.h"
#include "editor/data/pick_lists.h"
#include "editor/editor.h"
#include "editor/pattern/cursor_place.h"
#include "editor/track_settings/settings_lists.h"
#include "pc/cp437.h"
#include "song/instrument_tables.h"

namespace editor {
namespace {

// Item `index` of a pick list's items (each zero-ended, 0xFF after the last); empty past it.
std::string_view Item(const char* items, int index) {
  const char* item = items;
  for (int i = 0; i < index && static_cast<uint8_t>(*item) != 0xFF; ++i) {
    while (*item) ++item;
    ++item;
  }
  if (static_cast<uint8_t>(*item) == 0xFF) return {};
  return std::string_view(item);
}

// A list's item as a name: without the General MIDI list's number and the blanks that pad the
// first item to the box's width.
std::string Trimmed(std::string_view item, bool numbered) {
  if (numbered && item.size() > data::kNumberWidth) item.remove_prefix(data::kNumberWidth);
  size_t first = item.find_first_not_of(' ');
  size_t last = item.find_last_not_of(' ');
  if (first == std::string_view::npos) return "";
  std::string name;
  for (char c : item.substr(first, last + 1 - first)) pc::AppendCp437AsUtf8(uint8_t(c), name);
  return name;
}

}  // namespace

std::string InstrumentName(const Editor& editor, uint8_t instrument) {
  if (instrument == song::kNoInstrument) return "no instrument";
  if (song::IsDrumSet(instrument)) {
    return Trimmed(Item(data::DrumSetItems(), instrument - song::kFirstDrumSet), false);
  }
  const InstrumentList list = InstrumentListOf(editor.midiMode.instrumentSet);
  if (instrument >= list.count) return "instrument " + std::to_string(instrument);
  const bool numbered = editor.midiMode.instrumentSet == song::InstrumentSet::GM;
  return Trimmed(Item(list.items, instrument), numbered);
}

void DescribeTitle(const Editor& editor, pc::TitleState& state) {
  const auto name = editor.soundtrack.fileName.DosName();
  state.document.clear();
  for (const char* c = name.data(); *c; ++c) pc::AppendCp437AsUtf8(uint8_t(*c), state.document);
  state.unsaved = editor.unsaved.Unsaved();
  // One of the pattern editor's cursors is up exactly while its keys are read.
  if (editor.pattern.showCellCursor == 0 && editor.pattern.showSettingsCursor == 0) return;
  state.octave = editor.pattern.octave;
  state.recording = editor.midiKeyboard.recordArmed && editor.pattern.showCellCursor != 0;
  const song::SongHeader& header = editor.soundtrack.header;
  state.instrument = InstrumentName(
      editor, header.setting(song::TrackSetting::Instrument, editor.pattern.shownPattern,
                             CursorTrack(editor.pattern)));
}

}  // namespace editor
