// notewright: the command-line tools (info, play, export, render) when the first word names
// one; otherwise the editor, through the setup's batch file when there is one.
#include <string>
#include <vector>

#include "cli/launcher.h"
#include "cli/tools.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && cli::IsToolName(arguments[0])) {
    return cli::RunTool(arguments[0],
                        std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  }
  return cli::RunLauncher(cli::LayoutOfThisProgram(argv[0]), arguments);
}
