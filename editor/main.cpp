// notewr: the Notewright editor.
#include "editor/editor.h"
#include "editor/session/startup.h"
#include "pc/host/run.h"

namespace {

int EditorMain(pc::Machine& machine) {
  editor::Editor editor(machine);
  editor::Startup(editor);
}

}  // namespace

int main(int argc, char** argv) {
  // The image the editor keeps when it shrinks its memory block at start-up: its code, data and
  // stack as a DOS program of this kind would need them. Messages carry the name the user
  // started, the launcher's.
  pc::ProgramInfo info{"notewright", &EditorMain, 0x1A00};
  return pc::RunProgram(argc, argv, info);
}
