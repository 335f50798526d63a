// Host processes for the launcher, which is a host program itself: it runs the programs the
// setup's batch file names.
#pragma once

#include <string>
#include <vector>

namespace pc {

// Runs `path` with `arguments` and the process's environment and waits for it; its exit status
// (128 + the signal when one ended it, 127 when it cannot be started).
int RunAndWait(const std::string& path, const std::vector<std::string>& arguments);

// Replaces this process by `path` with `arguments`; returns 127 only when that fails.
int ReplaceProcess(const std::string& path, const std::vector<std::string>& arguments);

// The running executable's own path, or `fallback` when the host cannot tell.
std::string ThisExecutablePath(const char* fallback);

// Sets the environment variable unless it is set already.
void SetEnvironmentDefault(const char* name, const std::string& value);
// Sets it whatever it was; UnsetEnvironment removes it.
void SetEnvironment(const char* name, const std::string& value);
void UnsetEnvironment(const char* name);

}  // namespace pc
