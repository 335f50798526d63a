// notewright-sound: the tools that need the sound libraries, play, render, ports and
// midi-test, as `notewright play`, `render`, `ports` and `midi-test` hand them their command line.
#include <string>
#include <vector>

#include "cli/tools.h"
#include "pc/os/console.h"

int main(int argc, char** argv) {
  pc::CatchInterrupt();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string name = arguments.empty() ? "" : arguments[0];
  arguments.erase(arguments.begin(), arguments.begin() + (arguments.empty() ? 0 : 1));
  if (name == "play") return cli::RunPlay(arguments);
  if (name == "render") return cli::RunRender(arguments);
  if (name == "ports") return cli::RunPorts(arguments);
  if (name == "midi-test") return cli::RunMidiTest(arguments);
  return cli::UsageError(name.empty() ? "sound" : name, "no such command");
}
