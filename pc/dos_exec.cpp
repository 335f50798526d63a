/*
 * Turns a DOS program path and command tail into a running host process, and how that process
 * ended into an exit status or DOS error code. MapProgramPath settles what to run,
 * SplitCommandTail yields the extra words, and SpawnAndWait takes both. SpawnAndWait does not look
 * at HostProgram::error, so the caller has to test it first. While the child runs, the interrupt
 * and quit signals are ignored for the whole calling process.
 */
#include "pc/dos_exec.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "pc/dos_host_errors.h"
#include "pc/dos_names.h"

extern char** environ;

namespace pc {

namespace {

// The shell of a terminal ignores the terminal's interrupt keys while its child runs; so does
// the parent here, and the child starts with them at their defaults.
struct IgnoreTerminalSignals {
  struct sigaction oldInterrupt {
  }, oldQuit{};
  IgnoreTerminalSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInterrupt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
  }
  ~IgnoreTerminalSignals() {
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
  }
};

// stat follows links, so a link to a program counts. The regular-file test is needed because X_OK
// also succeeds on a directory that may be searched.
bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The executable file `name` means as a shell would find it: itself when it holds a slash,
// otherwise the first match in PATH. Empty when there is none.
std::string FindInPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  // "<=" lets an empty last entry count: in "/usr/bin:" the second round starts at 9, the string's
  // size, and an empty entry means the current directory.
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    // Advanced before the tests below, so that each "continue" moves on to the next entry.
    start = end + 1;
    if (!IsExecutableFile(candidate)) continue;
    // Started by its absolute path: the child starts in another directory, and a relative
    // PATH entry means the directory it was found from.
    if (candidate[0] != '/') {
      std::error_code error;
      std::filesystem::path absolute = std::filesystem::absolute(candidate, error);
      if (error) continue;
      candidate = absolute.lexically_normal().string();
    }
    return candidate;
  }
  return "";
}

}  // namespace

const std::vector<TerminalProgram>& TerminalPrograms() {
  static const std::vector<TerminalProgram> programs = {
      // Debian's alternative: every terminal that provides it takes -e and waits.
      {"x-terminal-emulator", {"-e"}},
      {"xterm", {"-e"}},
      // Without --wait the window belongs to a server and the command returns at once.
      {"gnome-terminal", {"--wait", "--"}},
      {"konsole", {"--nofork", "-e"}},
      {"xfce4-terminal", {"--disable-server", "-x"}},
      {"foot", {}},
      {"alacritty", {"-e"}},
      {"kitty", {}},
  };
  return programs;
}

HostProgram MapProgramPath(const std::string& dosPath, const std::string& directory,
                           bool inTerminalWindow) {
  HostProgram program;
  // The whole path must match: "COMMAND.COM" without drive and backslash is looked up as an
  // ordinary file.
  if (SameNameIgnoringCase(dosPath, "C:\\COMMAND.COM")) {
    program.commandInterpreter = true;
    const char* shell = std::getenv("SHELL");
    std::string shellPath = shell && *shell ? shell : "/bin/sh";
    if (!inTerminalWindow) {
      program.path = shellPath;
      return program;
    }
    for (const TerminalProgram& terminal : TerminalPrograms()) {
      program.path = FindInPath(terminal.name);
      if (program.path.empty()) continue;
      program.leadingArguments = terminal.arguments;
      program.leadingArguments.push_back(shellPath);
      return program;
    }
    program.error = kDosFileNotFound;
    program.noTerminalProgram = true;
    return program;
  }
  std::string path = dosPath;
  // The drive letter is dropped unchecked, so "C:\BIN\A.COM" becomes "/BIN/A.COM" from the host's
  // root, and "C:A.COM" is relative to `directory`.
  if (path.size() >= 2 && path[1] == ':') path.erase(0, 2);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.empty()) {
    program.error = kDosFileNotFound;
    return program;
  }
  if (path[0] != '/') path = directory + "/" + path;
  // A slash is certain by now. Only the part after the last one is matched ignoring case; the
  // folder must exist exactly as spelled.
  size_t slash = path.find_last_of('/');
  std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  std::string file = path.substr(slash + 1);
  NameLookup lookup = LookUpName(folder, file);
  if (lookup.directoryMissing) {
    program.error = kDosPathNotFound;
    return program;
  }
  // A path ending in a slash leaves `file` empty, and the lookup then finds the folder itself,
  // hence the second test.
  if (!lookup.found || file.empty()) {
    program.error = kDosFileNotFound;
    return program;
  }
  // DOS names are upper case; the host file may not be.
  program.path = (folder == "/" ? "" : folder) + "/" + lookup.hostName;
  struct stat info {};
  if (stat(program.path.c_str(), &info) != 0) {
    program.error = kDosFileNotFound;  // a dangling link
  } else if (!S_ISREG(info.st_mode) || access(program.path.c_str(), X_OK) != 0) {
    // `path` stays filled in beside the error, so a non-empty path does not mean success.
    program.error = kDosAccessDenied;
  }
  return program;
}

// Quotes have no special meaning, and a null tail gives no words. " /C  DIR" with its CR gives
// "/C" and "DIR".
std::vector<std::string> SplitCommandTail(const char* tail) {
  std::vector<std::string> words;
  if (!tail) return words;
  std::string word;
  for (const char* c = tail; *c && *c != '\r'; ++c) {
    if (*c == ' ' || *c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no guaranteed content, so it is emptied before the next word.
      word.clear();
    } else {
      word += *c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// `exitStatus` and `signaled` are set only when the result is 0.
uint16_t SpawnAndWait(const HostProgram& program, const std::vector<std::string>& arguments,
                      const std::string& directory, int& exitStatus, bool& signaled,
                      const std::function<bool()>& whileWaiting) {
  std::vector<std::string> argvStrings{program.path};
  // With leading arguments "-e", "/bin/sh" and the tail's word "-i", xterm is run as "xterm -e
  // /bin/sh -i", its own name being the full path.
  argvStrings.insert(argvStrings.end(), program.leadingArguments.begin(),
                     program.leadingArguments.end());
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into argvStrings, which must not change or go away before the spawn.
  for (std::string& argument : argvStrings) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Changes directory in the child only; the parent stays where it is.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Ignored signals and the signal mask both survive exec, so without these attributes the child
  // would inherit the ignoring set up below.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // Must precede the spawn, or an interrupt key pressed just after the child starts could end the
  // parent. The old handling returns on every way out.
  IgnoreTerminalSignals ignoring;
  pid_t child = 0;
  int error =
      posix_spawn(&child, program.path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error number rather than setting errno.
  if (error != 0) return DosErrorFromHost(error, HostErrorContext::ExecuteProgram);

  int status = 0;
  bool polling = static_cast<bool>(whileWaiting);
  // While polling, waitpid answers 0 for a child still running, and whileWaiting paces the loop.
  // Once polling is off, waitpid blocks and cannot answer 0, so an empty whileWaiting is never
  // called. An interrupted wait is simply repeated.
  for (;;) {
    pid_t ended = waitpid(child, &status, polling ? WNOHANG : 0);
    if (ended == child) break;
    if (ended < 0 && errno != EINTR) return kDosGeneralFailure;
    if (ended == 0 && !whileWaiting()) polling = false;
  }
  signaled = WIFSIGNALED(status);
  // A child killed by signal 9 gives 137; an ordinary exit gives its low eight bits, 0 to 255.
  exitStatus = signaled ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return 0;
}

}  // namespace pc
