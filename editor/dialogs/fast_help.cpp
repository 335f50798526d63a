#include "editor/dialogs/fast_help.h"

#include "editor/data/help_texts.h"
#include "editor/editor.h"

namespace editor {
namespace {

constexpr int kHelpX = 16;
constexpr int kHelpY = 21;
constexpr int kHelpWidth = 48;
constexpr int kHelpHeight = 19;
constexpr uint8_t kHelpFrameAttribute = 0x0F;

void ShowPage(ui::UiToolkit& toolkit, const char* page) {
  // Drawing the frame again blanks the interior before the next page.
  toolkit.DrawFrame(kHelpX, kHelpY, kHelpWidth, kHelpHeight, 1, kHelpFrameAttribute);
  toolkit.PrintText(page, 0);
  toolkit.ReadKey();
}

}  // namespace

// The music and the live displays go on while a help window is open.
void FastHelp(Editor& editor, HelpScreen screen) {
  ui::UiToolkit& toolkit = editor.toolkit;
  toolkit.OpenWindow(kHelpX, kHelpY, kHelpWidth, kHelpHeight);
  switch (screen) {
    case HelpScreen::Structure:
      ShowPage(toolkit, data::kStructureHelp);
      break;
    case HelpScreen::Pattern:
      ShowPage(toolkit, data::kPatternHelp);
      ShowPage(toolkit, data::kPatternHelpMore);
      break;
    case HelpScreen::Settings:
      ShowPage(toolkit, data::kSettingsHelp);
      break;
  }
  toolkit.CloseWindow();
}

}  // namespace editor
