// Load and execute (4Bh): a DOS program path becomes a host process the parent waits for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/dos.h"

namespace pc {

struct HostProgram {
  uint16_t error = 0;  // 0, or the DOS code that refuses the program before it starts
  std::string path;
};

// "C:\COMMAND.COM" (any case) is the user's $SHELL, or /bin/sh. Other paths lose a leading drive
// and take "/" for "\"; relative ones start in `directory`. The result names an existing,
// executable regular file, or carries error 2 (no such program), 3 (no such directory) or 5.
HostProgram MapProgramPath(const std::string& dosPath, const std::string& directory);

// The command tail's words, split at blanks and ended by its CR.
std::vector<std::string> SplitCommandTail(const char* tail);

// Runs the program with the host environment in `directory` and waits for it. Returns 0 and the
// exit status (the exit code, or 128 + the signal number) or a DOS error code.
uint16_t SpawnAndWait(const HostProgram& program, const std::vector<std::string>& arguments,
                      const std::string& directory, int& exitStatus, bool& signaled);

}  // namespace pc
