/*
 * Starts host programs, either as a child that is waited for or in place of this process, and
 * changes the environment they inherit. Both ways build their argument vector in Argv and take
 * `path` as it is, with no search through PATH. A variable set or removed here before a launch is
 * seen by the launched program, because both ways hand on the current environment.
 */
#include "pc/os/processes.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace pc {

namespace {

std::vector<char*> Argv(const std::string& path, std::vector<std::string>& words,
                        const std::vector<std::string>& arguments) {
  words.assign(1, path);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into `words`, so they are taken once it has stopped growing, and the caller
  // keeps it unchanged until the launch.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

int RunAndWait(const std::string& path, const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  std::vector<char*> argv = Argv(path, words, arguments);
  pid_t child = 0;
  if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    std::perror(path.c_str());
    return 127;
  }
  int status = 0;
  // A caught signal can interrupt the wait with EINTR; waiting again still collects the child.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGTERM (15) gives 143.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

int ReplaceProcess(const std::string& path, const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  std::vector<char*> argv = Argv(path, words, arguments);
  // execv comes back only when it failed.
  execv(path.c_str(), argv.data());
  std::perror(path.c_str());
  return 127;
}

std::string ThisExecutablePath(const char* fallback) {
  char buffer[4096];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, size_t(length)) : std::string(fallback);
}

void SetEnvironmentDefault(const char* name, const std::string& value) {
  setenv(name, value.c_str(), 0);
}

void SetEnvironment(const char* name, const std::string& value) {
  setenv(name, value.c_str(), 1);
}

void UnsetEnvironment(const char* name) {
  unsetenv(name);
}

}  // namespace pc
