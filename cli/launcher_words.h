// What the words after `notewright` ask for, when the first is not a tool's name: help, the
// version, or the editor with its DOS-style options and perhaps a soundtrack to open.
#pragma once

#include <string>
#include <vector>

namespace cli {

enum class LauncherAction {
  Editor,   // start the editor (through the setup's batch file when there is one)
  Help,     // --help, -h, help
  Version,  // --version
  Refused,  // bad usage: `error` (and perhaps `hint`) say why
};

struct LauncherRequest {
  LauncherAction action = LauncherAction::Editor;
  std::vector<std::string> editorArguments;  // the DOS-style options, passed on as they are
  std::string songPath;                      // a soundtrack to open, as given
  bool terminal = false;                     // --terminal: drawn in this terminal, no window
  std::string error;
  std::string hint;  // "Did you mean 'info'?"
};

// Reads the words. A word that ends in ".TRK" (any case) or names an existing file is the
// soundtrack; a word that starts with "/" is an editor option ("/MIDI330", "/gm", even run
// together); --terminal asks for the terminal front-end; anything else is refused, with a hint when
// it is close to a command's name.
LauncherRequest ParseLauncherWords(const std::vector<std::string>& words);

// The closest of the command names to `word` within two edits, or "".
std::string CloseCommandName(const std::string& word);

// The launcher's --help text.
const char* LauncherHelpText();

}  // namespace cli
