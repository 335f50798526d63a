// The echo program as a process of its own, for the script-driven test cases.
#include "echo_program.h"
#include "pc/host/run.h"

int main(int argc, char** argv) {
  return pc::RunProgram(argc, argv, pc::ProgramInfo{"echo", &echo::Main, 0x1000});
}
