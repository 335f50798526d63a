// Load and execute (4Bh): a DOS program path becomes a host process the parent waits for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/dos.h"

namespace pc {

struct HostProgram {
  uint16_t error = 0;  // 0, or the DOS code that refuses the program before it starts
  std::string path;
  // Given to the host program before the words of the command tail.
  std::vector<std::string> leadingArguments;
  bool commandInterpreter = false;  // the program is "C:\COMMAND.COM"
  // The interpreter was to get a terminal window and no terminal program was found (error 2).
  bool noTerminalProgram = false;
};

// The terminal programs a shell window is opened with, in the order they are tried: the
// desktop's own choice first, then the common ones. Each runs the program after `arguments`
// and waits for it to end (some return at once unless told not to).
struct TerminalProgram {
  const char* name;
  std::vector<std::string> arguments;
};
const std::vector<TerminalProgram>& TerminalPrograms();

// "C:\COMMAND.COM" (any case) is the user's $SHELL, or /bin/sh; with `inTerminalWindow` it is
// the first of TerminalPrograms() found in PATH, by its absolute path, running the shell in a
// window of its own (error 2 and noTerminalProgram when there is none). Other paths lose a
// leading drive and take "/" for "\"; relative ones start in `directory`. The result names an
// existing, executable regular file, or carries error 2 (no such program), 3 (no such
// directory) or 5.
HostProgram MapProgramPath(const std::string& dosPath, const std::string& directory,
                           bool inTerminalWindow = false);

// The command tail's words, split at blanks and ended by its CR.
std::vector<std::string> SplitCommandTail(const char* tail);

// Runs the program with the host environment in `directory` and waits for it. Returns 0 and the
// exit status (the exit code, or 128 + the signal number) or a DOS error code. While it waits,
// `whileWaiting` (when given) is called again and again; it must itself wait a little (a
// window waits for its events), and returning false ends the calls: the wait simply blocks.
uint16_t SpawnAndWait(const HostProgram& program, const std::vector<std::string>& arguments,
                      const std::string& directory, int& exitStatus, bool& signaled,
                      const std::function<bool()>& whileWaiting = {});

}  // namespace pc
