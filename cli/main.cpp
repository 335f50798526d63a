// notewright: the command-line tools (info, play, export, render) when the first word names
// one; help and the version; otherwise the editor, through the setup's batch file when there is
// one, with the soundtrack the command line names.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/launcher.h"
#include "cli/launcher_words.h"
#include "cli/sound_tools.h"
#include "cli/tools.h"
#include "pc/os/console.h"

int main(int argc, char** argv) {
  // Ctrl+C, SIGTERM and SIGHUP are the program's from the start: every tool ends in order.
  pc::CatchInterrupt();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && cli::IsToolName(arguments[0])) {
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (cli::IsSoundToolName(arguments[0])) return cli::RunSoundTool(arguments[0], rest, argv[0]);
    return cli::RunTool(arguments[0], rest);
  }
  cli::LauncherRequest request = cli::ParseLauncherWords(arguments);
  switch (request.action) {
    case cli::LauncherAction::Help:
      std::fputs(cli::LauncherHelpText(), stdout);
      return cli::kExitOk;
    case cli::LauncherAction::Version:
      std::printf("notewright %s\n", NOTEWRIGHT_VERSION);
      return cli::kExitOk;
    case cli::LauncherAction::Refused:
      std::fprintf(stderr, "notewright: %s\n", request.error.c_str());
      if (!request.hint.empty()) std::fprintf(stderr, "%s\n", request.hint.c_str());
      std::fprintf(stderr, "Try 'notewright --help'.\n");
      return cli::kExitUsage;
    case cli::LauncherAction::Editor:
      break;
  }
  // The editor and the setup the batch file starts read the choice from their environment.
  if (request.terminal) setenv("NOTEWRIGHT_FRONTEND", "terminal", 1);
  cli::InstallLayout layout = cli::LayoutOfThisProgram(argv[0]);
  if (request.songPath.empty()) return cli::RunLauncher(layout, request.editorArguments);
  cli::StartupSong song;
  std::string error;
  if (!cli::PrepareStartupSong(request.songPath, song, error)) {
    std::fprintf(stderr, "notewright: %s\n", error.c_str());
    return cli::kExitRefused;
  }
  return cli::RunLauncher(layout, request.editorArguments, &song);
}
