#include "editor/dialogs/dos_shell.h"

#include "editor/editor.h"
#include "editor/pattern/pattern_view.h"
#include "editor/session/startup.h"
#include "editor/structure/main_screen.h"
#include "pc/dos_api/dos_calls.h"

namespace editor {
namespace {

constexpr const char* kCommandInterpreter = "C:\\COMMAND.COM";
constexpr const char* kEmptyTail = "";
// Started from the desktop, the interpreter needs a terminal window; without a terminal
// program nothing can show it, which the user must hear of.
constexpr const char* kNoTerminalProgram = " No terminal program was found for the shell!";

}  // namespace

void DosShell(Editor& editor) {
  editor.player.Stop();
  editor.timer.TimerRemove();
  editor.machine.video.SetMode(pc::kTextMode);

  // Asked directly, not through the guard: an interpreter that cannot start only means that
  // the screen comes back at once.
  // Load and execute, the environment inherited.
  pc::DosResult result = pc::dos::Execute(editor.machine.dos, kCommandInterpreter, kEmptyTail);

  SetupTextScreen(editor);
  DrawMainFrames(editor);
  editor.timer.TimerInstall();
  editor.timer.ClearChannelGrid();
  if (result.carry && editor.machine.dos.NoTerminalProgram()) {
    // The box stands over the whole main screen, as every error box does.
    DrawSongInfo(editor);
    DrawStructureView(editor);
    DrawPatternView(editor);
    editor.toolkit.Guard().HostFailure(result.ErrorCode(), kNoTerminalProgram);
  }
}

}  // namespace editor
