// notewr: the Notewright editor.
#include "editor/editor.h"
#include "editor/session/command_line.h"
#include "editor/session/startup.h"
#include "pc/dos_psp.h"
#include "pc/host/run.h"
#include "pc/machine.h"

namespace {

int EditorMain(pc::Machine& machine) {
  editor::Editor editor(machine);
  editor::Startup(editor);
}

// The MT-32 instrument set, as start-up will read it from the same command tail.
bool Mt32Timbres(pc::Machine& machine) {
  const editor::CommandLineResult options =
      editor::ParseCommandLine(machine.memory.At(machine.dos.PspSegment(), pc::kPspTailLength));
  return !options.malformed && options.mode.instrumentSet == song::InstrumentSet::MT32;
}

}  // namespace

int main(int argc, char** argv) {
  // The image the editor keeps when it shrinks its memory block at start-up: its code, data and
  // stack as a DOS program of this kind would need them. Messages carry the name the user
  // started, the launcher's.
  pc::ProgramInfo info{"notewright", &EditorMain, 0x1A00};
  info.mt32Timbres = &Mt32Timbres;
  return pc::RunProgram(argc, argv, info);
}
