// The launcher: carries out the batch file the setup wrote (notewrit.bat) or starts the editor.
#pragma once

#include <string>
#include <vector>

#include "cli/install_layout.h"

namespace cli {

inline constexpr const char* kBatchFileName = "notewrit.bat";
inline constexpr const char* kDefaultBlaster = "A220 I5 D1 H5 P330 T6";

struct BatchCommand {
  std::string program;  // as written, e.g. "NOTEWR"
  std::vector<std::string> arguments;
};

// Splits the batch file's lines: "@" (no echo) and CR LF dropped, blank lines skipped.
std::vector<BatchCommand> ParseBatchFile(const std::string& text);

// The host program that a batch line's program name stands for ("" when unknown). Names are
// matched without regard to case, with or without ".EXE" / ".COM".
std::string HostProgramFor(const InstallLayout& layout, const std::string& program);

// Sets SOUND and BLASTER when they are not set, so that a first run takes the AWE32 path.
void SetDefaultEnvironment(const InstallLayout& layout);

// Runs the launcher; returns the exit status (the editor's, when the editor ran).
int RunLauncher(const InstallLayout& layout, const std::vector<std::string>& editorArguments);

}  // namespace cli
