#include "editor/dialogs/effect_lists.h"

#include "editor/editor.h"

namespace editor {
namespace {

// The first item of each list is padded to the box width; an item's index is its type value.
constexpr char kReverbItems[] =
    " Room 1        \0 Room 2\0 Room 3\0 Hall 1\0 Hall 2\0 Plate\0 Delay\0 Panning Delay\0\xFF";
constexpr char kChorusItems[] =
    " Chorus 1             \0 Chorus 2\0 Chorus 3\0 Chorus 4\0 Feedback Chorus\0 Flanger\0"
    " Short Delay\0 Short Delay Feedback\0\xFF";
constexpr int kTypes = 8;

constexpr int kListY = 22;
constexpr int kReverbX = 32, kChorusX = 28;
constexpr uint8_t kListAttribute = 0x2F, kBarAttribute = 0x7F;
constexpr int kMaxRows = 10;

// The list at column `x` with the bar on the current type; a value no item has (the loader
// refuses such files, so only a hand-made header holds one) starts it on the first.
uint8_t ChooseType(Editor& editor, int x, const char* items, uint8_t current) {
  ui::PickListParams list;
  list.x = x;
  list.y = kListY;
  list.listAttribute = kListAttribute;
  list.itemAttribute = kListAttribute;
  list.barAttribute = kBarAttribute;
  list.maxRows = kMaxRows;
  list.items = items;
  list.initialBarRow = current < kTypes ? current : 0;
  list.findByLetter = true;
  return editor.toolkit.PickList(list);
}

}  // namespace

void SelectReverbType(Editor& editor) {
  uint8_t type = ChooseType(editor, kReverbX, kReverbItems, editor.soundtrack.header.reverbType());
  if (type == ui::kPickCancelled) return;
  editor.edits.BeginAction(EditAction::ReverbType);
  editor.edits.SetReverbType(type);
  editor.edits.EndAction();
  // The main flow holds the interrupt lock here, so no tick can put a note between the
  // message's bytes.
  editor.player.port.SendReverbType(type);
}

void SelectChorusType(Editor& editor) {
  uint8_t type = ChooseType(editor, kChorusX, kChorusItems, editor.soundtrack.header.chorusType());
  if (type == ui::kPickCancelled) return;
  editor.edits.BeginAction(EditAction::ChorusType);
  editor.edits.SetChorusType(type);
  editor.edits.EndAction();
  editor.player.port.SendChorusType(type);
}

}  // namespace editor
