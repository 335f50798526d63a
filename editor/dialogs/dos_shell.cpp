#include "editor/dialogs/dos_shell.h"

#include "editor/editor.h"
#include "editor/session/startup.h"
#include "editor/structure/main_screen.h"
#include "pc/dos_api/dos_calls.h"

namespace editor {
namespace {

constexpr const char* kCommandInterpreter = "C:\\COMMAND.COM";
constexpr const char* kEmptyTail = "";

}  // namespace

void DosShell(Editor& editor) {
  editor.player.Stop();
  editor.timer.TimerRemove();
  editor.machine.video.SetMode(pc::kTextMode);

  // Asked directly, not through the guard: an interpreter that cannot start only means that
  // the screen comes back at once.
  // Load and execute, the environment inherited.
  pc::dos::Execute(editor.machine.dos, kCommandInterpreter, kEmptyTail);

  SetupTextScreen(editor);
  DrawMainFrames(editor);
  editor.timer.TimerInstall();
  editor.timer.ClearChannelGrid();
}

}  // namespace editor
