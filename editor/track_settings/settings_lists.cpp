/*
 * Opens a pick list over the cursor's track, with the bar on the present setting, and writes the
 * choice back through WriteCurrentSetting. Each chooser reads the byte first, turns it into a bar
 * position, and leaves the track untouched when the list is cancelled or the answer lies beyond
 * the list. The instrument chooser hands drum tracks to the drum-set chooser, since both kinds
 * share one byte. Its result also tells the mode whether to end.
 */
#include "editor/track_settings/settings_lists.h"

#include "editor/data/pick_lists.h"
#include "editor/editor.h"
#include "editor/pattern/track_steps.h"
#include "editor/track_settings/settings_edit.h"
#include "song/cell_encoding.h"
#include "song/instrument_tables.h"

namespace editor {

namespace {

constexpr uint8_t kBarAttribute = 0x7F;

constexpr uint8_t kInstrumentAttribute = 0x1F;
constexpr int kInstrumentRows = 10;
constexpr int kInstrumentY = 31;
// The sixth line of the box holds the bar while the list can scroll around it.
constexpr int kBarLine = 5;

constexpr uint8_t kDrumSetAttribute = 0x1F;
constexpr int kDrumSetRows = 12;
constexpr int kDrumSetY = 32;

constexpr int kValueY = 35;
constexpr int kRangeWidth = 16;

// The box's left edge is xPerTrack times the visible track plus xOffset, so the list opens further
// right for tracks further right: velocity in visible track 2 opens at 9 * 2 + 2 = 20.
struct ValueListPlace {
  int xPerTrack;
  int xOffset;
  uint8_t attribute;
  int rows;
};

ValueListPlace PlaceOf(SettingsField field) {
  switch (field) {
    case SettingsField::Velocity:
      return {9, 2, 0x4F, 10};
    case SettingsField::Reverb:
    case SettingsField::Chorus:
      return {9, 3, 0x2F, 12};
    default:
      return {9, 3, 0x5F, 12};
  }
}

}  // namespace

InstrumentList InstrumentListOf(song::InstrumentSet set) {
  switch (set) {
    case song::InstrumentSet::GM:
      return {data::kGmProgramItems, data::kGmListItems};
    case song::InstrumentSet::MT32:
      return {data::kMt32TimbreItems, data::kMt32ListItems};
    case song::InstrumentSet::GS:
      break;
  }
  // GS stands after the switch so that a value matching no case still gets a list.
  return {data::kGsInstrumentItems, data::kGsListItems};
}

// Returns a first item and a row that add up to the instrument, except for no instrument, which
// opens at the top. With last = 127, instrument 60 gives {55, 5} and instrument 125 gives {118,
// 7}.
ListStart InstrumentListStart(uint8_t instrument, int last) {
  if (instrument == song::kNoInstrument) return {0, 0};
  if (instrument <= kBarLine) return {0, instrument};
  // The first item of the last full box. It would go below 0 for a list shorter than
  // kInstrumentRows, so `last` has to be at least 9 for any instrument past the sixth.
  const int lastFirst = last - (kInstrumentRows - 1);
  // From here on the box is held at the list's end and the bar moves down inside it, so no blank
  // rows follow the last item.
  if (instrument >= last - kBarLine) return {lastFirst, instrument - lastFirst};
  return {instrument - kBarLine, kBarLine};
}

AfterList ChooseInstrument(Editor& editor) {
  const uint8_t instrument = CurrentSetting(editor, SettingsField::Instrument);
  // Taken before the write below, because the answer decides afterwards whether the mode ends.
  const bool hadInstrument = instrument != song::kNoInstrument;
  // A drum set's byte is no index into the instrument list. Choosing another set keeps the mode
  // open, even though the track already had an instrument.
  if (song::IsDrumSet(instrument)) {
    ChooseDrumSet(editor);
    return AfterList::Stay;
  }
  const InstrumentList list = InstrumentListOf(editor.midiMode.instrumentSet);
  const int last = LastInstrument(editor);
  // No instrument is let through although its byte is above `last`; InstrumentListStart gives it
  // the top of the list.
  if (hadInstrument && instrument > last) return AfterList::Stay;  // no list shows it

  const ListStart start = InstrumentListStart(instrument, last);
  const uint8_t choice = editor.toolkit.PickList({.x = 6 * VisibleTrack(editor) + 4,
                                                  .y = kInstrumentY,
                                                  .listAttribute = kInstrumentAttribute,
                                                  .itemAttribute = kInstrumentAttribute,
                                                  .barAttribute = kBarAttribute,
                                                  .maxRows = kInstrumentRows,
                                                  .items = list.items,
                                                  .initialBarRow = start.barRow,
                                                  .initialFirstItem = start.firstItem,
                                                  .findByLetter = true});
  // The cancel code is tested by name and the range after it, so just an index within the list
  // gets written as an instrument.
  if (choice == ui::kPickCancelled || choice > last) return AfterList::Stay;
  WriteCurrentSetting(editor, SettingsField::Instrument, choice);
  // A new track goes on to its other settings; a change of instrument is done.
  return hadInstrument ? AfterList::BackToCellMode : AfterList::Stay;
}

void ChooseDrumSet(Editor& editor) {
  const uint8_t instrument = CurrentSetting(editor, SettingsField::Instrument);
  // The list opens at item 0, so a set's index serves directly as the bar's row. A melodic
  // instrument, or none, starts on the first set, which lets this list turn such a track into a
  // drum track.
  const int bar = song::IsDrumSet(instrument) ? instrument - song::kFirstDrumSet : 0;
  const uint8_t choice = editor.toolkit.PickList({.x = 8 * VisibleTrack(editor) + 3,
                                                  .y = kDrumSetY,
                                                  .listAttribute = kDrumSetAttribute,
                                                  .itemAttribute = kDrumSetAttribute,
                                                  .barAttribute = kBarAttribute,
                                                  .maxRows = kDrumSetRows,
                                                  .items = data::DrumSetItems(),
                                                  .initialBarRow = bar,
                                                  .initialFirstItem = 0,
                                                  .findByLetter = true});
  if (choice == ui::kPickCancelled || choice >= song::kDrumSetCount) return;
  WriteCurrentSetting(editor, SettingsField::Instrument, uint8_t(song::kFirstDrumSet + choice));
}

// Sets the field to the bottom of a range of 16 values. Velocity 0xD3 is 83 without its star, so
// the bar opens on item 5; choosing that item writes 80 with the star, 0xD0, and the finer part of
// the old value is lost.
void ChooseValueRange(Editor& editor, SettingsField field) {
  const uint8_t old = CurrentSetting(editor, field);
  const ValueListPlace place = PlaceOf(field);
  // Bit 7 is the velocity's star, and no part of the others' values: the bar stays on the list
  // even for a byte a file brought with that bit set.
  const int bar = (old & song::kVelocityMask) / kRangeWidth;
  const uint8_t choice =
      editor.toolkit.PickList({.x = place.xPerTrack * VisibleTrack(editor) + place.xOffset,
                               .y = kValueY,
                               .listAttribute = place.attribute,
                               .itemAttribute = place.attribute,
                               .barAttribute = kBarAttribute,
                               .maxRows = place.rows,
                               .items = data::kValueRangeItems,
                               .initialBarRow = bar,
                               .initialFirstItem = 0});
  if (choice == ui::kPickCancelled || choice >= data::kValueListItems) return;
  uint8_t value = uint8_t(kRangeWidth * choice);
  // The star is taken from the old byte, since the list offers just the value. The other fields
  // get the bare value, without any bit 7 the old byte had.
  if (field == SettingsField::Velocity) value |= old & song::kVelocityStarFlag;
  WriteCurrentSetting(editor, field, value);
}

}  // namespace editor
