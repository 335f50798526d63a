/*
 * Runs the modal list from which a soundtrack is loaded and reports how the load ended. LoadDialog
 * collects the directory's files, redraws the list after each movement key and hands the chosen
 * entry to Load, which wraps the loader's hooks so that the edit listeners hear of a replacement.
 * The result goes to ShowLoadOutcome, which code outside the dialog can call too and which picks a
 * refusal box, a warning or nothing.
 */
#include "editor/dialogs/load_dialog.h"

#include <string>
#include <string_view>

#include "editor/dialogs/file_list.h"
#include "editor/editor.h"
#include "editor/session/startup.h"
#include "song/soundtrack_file.h"

namespace editor {
namespace {

constexpr int kListX = 30, kListY = 21, kListWidth = 20, kListHeight = 11;
constexpr uint8_t kListFrameAttribute = 0x0F;
constexpr const char* kListHeading = " Filename      Size";
constexpr int kFirstListRow = 24;
constexpr int kNameColumn = 32, kGapColumn = 40, kSizeColumn = 42, kBarEndColumn = 49;
constexpr uint8_t kEntryAttribute = 0x0E;
constexpr uint8_t kInvisibleAttribute = 0x00;
constexpr uint8_t kBarAttribute = 0x1F;

constexpr int kWarningX = 21, kWarningY = 25, kWarningWidth = 38, kWarningHeight = 4;
constexpr uint8_t kWarningAttribute = 0x4F;
constexpr const char* kMismatchWarning =
    "~O Currently loaded soundtrack doesn't  \r"
    "   match with the MIDI environment!  \r"
    "~\xCF Maybe it's made on a different card? \r"
    "~O      Reconfigure Instruments!!!\r";

// A file the loader refused: it was read and checked, and the soundtrack in memory stays.
constexpr int kRefusalX = 10, kRefusalY = 21, kRefusalWidth = 60, kRefusalHeight = 3;
constexpr const char* kRefusalHeading =
    " Soundtrack not loaded!                     Press any key!\r\r";

// Rewriting the cells with their plain attributes also wipes the bar from its former row, so no
// separate erase is needed. With listTop 5 and listRow 2 the bar marks entry 7 on screen row 26.
void DrawList(ui::UiToolkit& ui, const FileList& list) {
  for (int k = 0; k < kFileListRows; ++k) {
    int index = list.listTop + k;
    if (index >= list.Count()) break;
    const FileListEntry& entry = list.entries[index];
    int row = kFirstListRow + k;
    for (int i = 0; i < int(entry.name.size()); ++i) {
      ui.PutCell(ui::CellOffset(kNameColumn + i, row), uint8_t(entry.name[i]), kEntryAttribute);
    }
    for (int x = kGapColumn; x < kSizeColumn; ++x) {
      ui.PutCell(ui::CellOffset(x, row), ' ', kInvisibleAttribute);
    }
    // An empty file's size is written, but black on black.
    ui.FormatNumber(entry.size, 0, 8, false,
                    entry.size == 0 ? kInvisibleAttribute : kEntryAttribute,
                    ui::CellOffset(kSizeColumn, row));
  }
  // The bar must come after the cells, because it changes attributes only and keeps the
  // characters. It therefore also makes an empty file's hidden size readable.
  int barRow = kFirstListRow + list.listRow;
  for (int x = kNameColumn; x <= kBarEndColumn; ++x) {
    ui.PutAttribute(ui::CellOffset(x, barRow), kBarAttribute);
  }
}

void ShowRefusal(ui::UiToolkit& ui, std::string_view message) {
  ui.OpenWindow(kRefusalX, kRefusalY, kRefusalWidth, kRefusalHeight);
  ui.DrawFrame(kRefusalX, kRefusalY, kRefusalWidth, kRefusalHeight, 1, kWarningAttribute);
  ui.PrintText(kRefusalHeading, kWarningAttribute);
  // A string_view need not end in a zero byte, which PrintText's C string requires, hence the
  // copy.
  ui.PrintText(std::string(message).c_str(), kWarningAttribute);
  ui.ReadKey();
  ui.CloseWindow();
}

void ShowMismatchWarning(ui::UiToolkit& ui) {
  ui.OpenWindow(kWarningX, kWarningY, kWarningWidth, kWarningHeight);
  ui.DrawFrame(kWarningX, kWarningY, kWarningWidth, kWarningHeight, 1, kWarningAttribute);
  ui.PrintText(kMismatchWarning, kWarningAttribute);
  ui.ReadKey();
  ui.CloseWindow();
}

void Load(Editor& editor, const FileListEntry& entry) {
  // The loader reads and checks the whole file before it replaces anything, so the listeners
  // hear of a replacement only when one happens: not for a file that cannot be read or is
  // refused.
  bool replacing = false;
  song::NewSongHooks hooks = NewSongHooks(editor);
  song::NewSongHooks announced = hooks;
  // Only the first call announces the replacement, before playback stops. The lambda refers to
  // locals of this function, so the wrapped hooks must not outlive it.
  announced.stopPlayback = [&] {
    if (!replacing) editor.edits.SongReplacing(EditAction::SongLoaded);
    replacing = true;
    hooks.stopPlayback();
  };
  song::LoadResult result = song::LoadSoundtrack(
      editor.soundtrack, editor.machine.memory, editor.toolkit.Guard(), editor.midiMode,
      std::string_view(entry.name.data(), entry.name.size()), announced);
  // Closes the announcement exactly when one was made, even if the load failed after that point.
  if (replacing) editor.edits.SongReplaced();

  ShowLoadOutcome(editor, result);
}

}  // namespace

void ShowLoadOutcome(Editor& editor, const song::LoadResult& result) {
  if (result.status == song::LoadStatus::Refused) {
    ShowRefusal(editor.toolkit, result.message);
  } else if (!result.failed && !result.gmModeMatches) {
    // A load that failed without being refused gets no box here.
    ShowMismatchWarning(editor.toolkit);
  }
}

void LoadDialog(Editor& editor) {
  // Playback stays stopped even if the list is empty or the user presses Esc.
  editor.player.Stop();
  FileList list = BuildFileList(editor.toolkit.Guard());
  // Chosen() indexes the entries unchecked, so an empty list must never reach the key loop.
  if (list.Count() == 0) return;

  ui::UiToolkit& ui = editor.toolkit;
  ui.OpenWindow(kListX, kListY, kListWidth, kListHeight);
  ui.DrawFrame(kListX, kListY, kListWidth, kListHeight, 0, kListFrameAttribute);
  ui.PrintText(kListHeading, kListFrameAttribute);
  DrawList(ui, list);
  for (;;) {
    pc::BiosKey key = ui.ReadKey();
    if (key.character == ui::kCharEsc) break;
    if (key.character == ui::kCharEnter) {
      // The list window is still open here, so any message box opens over it and closes first.
      Load(editor, list.Chosen());
      break;
    }
    if (MoveInFileList(list, key)) DrawList(ui, list);
  }
  ui.CloseWindow();
}

}  // namespace editor
