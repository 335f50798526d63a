/*
 * Shows a pick list of eight entries and runs the one chosen. The bar's place is kept in
 * editor.menu, so the next opening starts on the last choice. When a dialog returns, MainMenu
 * returns too, without showing the list again.
 */
#include "editor/dialogs/main_menu.h"

#include "editor/dialogs/dos_shell.h"
#include "editor/dialogs/effect_lists.h"
#include "editor/dialogs/load_dialog.h"
#include "editor/dialogs/manual_viewer.h"
#include "editor/dialogs/mixer_panel.h"
#include "editor/dialogs/save_dialog.h"
#include "editor/editor.h"
#include "editor/session/startup.h"

namespace editor {
namespace {

// In the order of the items below.
enum class MenuEntry : uint8_t { Load, Save, Reverb, Chorus, Volume, Shell, Manual, Exit };

// Each text ends in a 0 byte and 0xFF ends the list. The picked number is cast to MenuEntry, so a
// new item needs its enumerator at the same place.
constexpr char kMenuItems[] =
    " Load Soundtrack \0"
    " Save Soundtrack \0"
    "  Select Reverb \0"
    "  Select Chorus \0"
    " Volume controls \0"
    "    Dos shell   \0"
    "   Show Manual  \0"
    "      Exit!     \0"
    "\xFF";

constexpr int kMenuX = 31, kMenuY = 22;
constexpr uint8_t kMenuAttribute = 0x1F, kBarAttribute = 0x7F;
constexpr int kMaxRows = 10;

}  // namespace

void MainMenu(Editor& editor) {
  ui::PickListParams menu;
  menu.x = kMenuX;
  menu.y = kMenuY;
  menu.listAttribute = kMenuAttribute;
  menu.itemAttribute = kMenuAttribute;
  menu.barAttribute = kBarAttribute;
  menu.maxRows = kMaxRows;
  menu.items = kMenuItems;
  // The eight items fit in the ten rows, so an item's index is also its row.
  menu.initialBarRow = editor.menu.lastMenuChoice;
  uint8_t choice = editor.toolkit.PickList(menu);
  if (choice == ui::kPickCancelled) return;
  // Kept before the dialog runs, so a dialog left without effect still counts: after Show Manual
  // the bar opens on row 6.
  editor.menu.lastMenuChoice = choice;
  switch (MenuEntry(choice)) {
    case MenuEntry::Load:
      LoadDialog(editor);
      return;
    case MenuEntry::Save:
      SaveDialog(editor);
      return;
    case MenuEntry::Reverb:
      SelectReverbType(editor);
      return;
    case MenuEntry::Chorus:
      SelectChorusType(editor);
      return;
    case MenuEntry::Volume:
      MixerPanel(editor);
      return;
    case MenuEntry::Shell:
      DosShell(editor);
      return;
    case MenuEntry::Manual:
      ManualViewer(editor);
      return;
    case MenuEntry::Exit:
      // No question: what is not saved is gone, as the menu has always done.
      Shutdown(editor);
  }
}

}  // namespace editor
