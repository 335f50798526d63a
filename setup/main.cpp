// notewright-setup: asks for the sound device and writes the launcher batch file notewrit.bat.
#include "pc/host/run.h"
#include "setup/setup.h"

namespace {

int SetupMain(pc::Machine& machine) {
  setup::Setup setup(machine);
  setup::RunSetup(setup);
}

}  // namespace

int main(int argc, char** argv) {
  // A small program: its code, data and stack, and nothing that plays.
  pc::ProgramInfo info{"notewright-setup", &SetupMain, 0x0800, false};
  return pc::RunProgram(argc, argv, info);
}
