// notewright: starts the editor (through the setup's batch file when there is one).
#include <string>
#include <vector>

#include "cli/launcher.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return cli::RunLauncher(cli::LayoutOfThisProgram(argv[0]), arguments);
}
