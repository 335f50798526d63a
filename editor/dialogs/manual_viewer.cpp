#include "editor/dialogs/manual_viewer.h"

#include "editor/dialogs/manual_block.h"
#include "editor/editor.h"

namespace editor {
namespace {

constexpr int kManualX = 8;
constexpr int kManualY = 4;
constexpr uint8_t kManualFrameAttribute = 0x0F;

void ShowPage(ui::UiToolkit& toolkit, const std::vector<uint8_t>& block, int page) {
  toolkit.DrawFrame(kManualX, kManualY, data::kManualColumns, data::kManualRows, 0,
                    kManualFrameAttribute);
  const auto* text = reinterpret_cast<const char*>(block.data() + ManualPageOffset(block, page));
  toolkit.PrintText(text, 0);
}

}  // namespace

void ManualViewer(Editor& editor) {
  ui::UiToolkit& toolkit = editor.toolkit;
  // Nothing else writes to the screen while the manual is open, and the music stops.
  bool timerOn = editor.stage >= StartupStage::TimerRunning;
  if (timerOn) editor.timer.TimerRemove();
  editor.player.Stop();

  const std::vector<uint8_t>& block = ManualBlock();
  uint8_t& page = editor.manual.page;
  if (ManualPageOffset(block, page) == 0) page = 0;

  toolkit.OpenWindow(kManualX, kManualY, data::kManualColumns, data::kManualRows);
  ShowPage(toolkit, block, page);
  for (;;) {
    // Paged by scan code alone, so that the keypad's cursor keys turn pages with Num Lock on.
    pc::BiosKey key = toolkit.ReadKey();
    if (key.scan == ui::kScanUp || key.scan == ui::kScanPgUp) {
      if (page > 0) ShowPage(toolkit, block, --page);
    } else if (key.scan == ui::kScanDown || key.scan == ui::kScanPgDn) {
      if (ManualPageOffset(block, page + 1) != 0) ShowPage(toolkit, block, ++page);
    } else if (key.character == ui::kCharEsc) {
      break;
    }
  }
  toolkit.CloseWindow();
  // The tick comes back, the music stays stopped.
  if (timerOn) editor.timer.TimerInstall();
}

}  // namespace editor
