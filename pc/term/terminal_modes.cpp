#include "pc/term/terminal_modes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/os/console.h"
#include "pc/terminal_keys.h"

namespace pc {
namespace {

// What a signal handler needs to give the terminal back: prepared before the modes are taken,
// since a handler may not build strings. One terminal is taken at a time.
struct Restoration {
  char bytes[512];
  size_t length = 0;
  termios saved{};
  int inputFd = -1;
  int outputFd = -1;
  // While the page is shown, standard error (when it is the same terminal) goes to a file of
  // no name, so that a library's message does not land in the middle of the page; it is
  // written out on the terminal when the terminal is given back. -1: not kept aside.
  int terminalStderr = -1;
  int keptStderr = -1;
};
Restoration restoration;
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction previousActions[sizeof kCrashSignals / sizeof kCrashSignals[0]];
bool handlersInstalled = false;

// Async-signal-safe: a write to the end or an error.
void WriteOut(int fd, const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(fd, bytes + done, length - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += size_t(n);
  }
}

// True when `fd` is the terminal `terminalFd` is.
bool SameTerminal(int fd, int terminalFd) {
  struct stat a {
  }, b{};
  return ::isatty(fd) == 1 && ::fstat(fd, &a) == 0 && ::fstat(terminalFd, &b) == 0 &&
         a.st_rdev == b.st_rdev;
}

void KeepStderrAside() {
  if (!SameTerminal(STDERR_FILENO, restoration.outputFd)) return;
  const char* directory = std::getenv("TMPDIR");
  if (!directory || !*directory) directory = "/tmp";
  const int file = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (file < 0) return;  // then messages may show on the page, as before
  std::fflush(stderr);
  const int terminal = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (terminal < 0 || ::dup2(file, STDERR_FILENO) < 0) {
    if (terminal >= 0) ::close(terminal);
    ::close(file);
    return;
  }
  restoration.terminalStderr = terminal;
  restoration.keptStderr = file;
}

// Async-signal-safe: dup2, lseek, read, write and close only.
void PutStderrBack() {
  const int terminal = restoration.terminalStderr, file = restoration.keptStderr;
  if (terminal < 0) return;
  restoration.terminalStderr = restoration.keptStderr = -1;
  ::dup2(terminal, STDERR_FILENO);
  ::close(terminal);
  char buffer[4096];
  ssize_t n;
  if (::lseek(file, 0, SEEK_SET) == 0) {
    while ((n = ::read(file, buffer, sizeof buffer)) > 0)
      WriteOut(STDERR_FILENO, buffer, size_t(n));
  }
  ::close(file);
}

// Async-signal-safe: write, tcsetattr and the above only.
void RestoreFromSignal() {
  if (!armed.exchange(false)) return;
  const int saved = errno;
  WriteOut(restoration.outputFd, restoration.bytes, restoration.length);
  ::tcsetattr(restoration.inputFd, TCSAFLUSH, &restoration.saved);
  // A sanitizer's or the C library's report of the crash then reaches the terminal.
  PutStderrBack();
  errno = saved;
}

extern "C" void OnCrash(int signal) {
  RestoreFromSignal();
  // The signal goes on to whoever had it before (the default: a core dump; a sanitizer's
  // report), raised again as it came.
  for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i) {
    if (kCrashSignals[i] == signal) ::sigaction(signal, &previousActions[i], nullptr);
  }
  ::raise(signal);
}

// SIGTSTP, a stop asked from outside (Ctrl+Z is a key of the editor's, as in the window): the
// terminal is given back before the process stops, and taken again when it continues.
extern "C" void OnStop(int) {
  if (armed.exchange(false)) {
    WriteOut(restoration.outputFd, restoration.bytes, restoration.length);
    ::tcsetattr(restoration.inputFd, TCSAFLUSH, &restoration.saved);
  }
  // The stop itself, as it would have come; it takes effect as the handler returns.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, nullptr);
  ::raise(SIGTSTP);
}

struct sigaction previousStop {};
bool stopHandlerInstalled = false;

void InstallStopHandler() {
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  struct sigaction* previous = stopHandlerInstalled ? nullptr : &previousStop;
  ::sigaction(SIGTSTP, &action, previous);
  stopHandlerInstalled = true;
}

void UninstallStopHandler() {
  if (!stopHandlerInstalled) return;
  ::sigaction(SIGTSTP, &previousStop, nullptr);
  stopHandlerInstalled = false;
}

void InstallCrashHandlers() {
  if (handlersInstalled) return;
  struct sigaction action {};
  action.sa_handler = OnCrash;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i) {
    ::sigaction(kCrashSignals[i], &action, &previousActions[i]);
  }
  handlersInstalled = true;
}

void UninstallCrashHandlers() {
  if (!handlersInstalled) return;
  for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i) {
    ::sigaction(kCrashSignals[i], &previousActions[i], nullptr);
  }
  handlersInstalled = false;
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

}  // namespace

std::string TerminalModes::EnterSequence() {
  // The alternate screen first: the kitty protocol keeps a stack of keyboard modes per screen.
  // The terminal's title is pushed on its stack (XTWINOPS 22), for the program's own.
  std::string sequence = "\x1b[22;0t\x1b[?1049h\x1b[?7l\x1b[?25l";
  sequence += KeyboardModesOn();
  return sequence;
}

std::string TerminalModes::LeaveSequence() {
  std::string sequence(KeyboardModesOff());
  // The pen, the cursor's shape and visibility, autowrap, then the user's own screen and title
  // back.
  sequence += "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l\x1b[23;0t";
  return sequence;
}

bool TerminalModes::Take(std::string& error) {
  if (taken_) return true;
  termios saved{};
  if (::tcgetattr(inputFd_, &saved) != 0) {
    error = std::string("standard input is not a terminal: ") + std::strerror(errno);
    return false;
  }
  const std::string leave = LeaveSequence();
  if (leave.size() > sizeof restoration.bytes) {
    error = "the terminal's restore sequence is too long";
    return false;
  }
  armed = false;
  std::memcpy(restoration.bytes, leave.data(), leave.size());
  restoration.length = leave.size();
  restoration.saved = saved;
  restoration.inputFd = inputFd_;
  restoration.outputFd = outputFd_;

  termios raw = saved;
  // Every key reaches the program, Ctrl+C and Ctrl+Z among them, as in the window; output
  // keeps its newline translation for whatever else writes a line meanwhile.
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(inputFd_, TCSAFLUSH, &raw) != 0) {
    error = std::string("cannot put the terminal in raw mode: ") + std::strerror(errno);
    return false;
  }
  raw_ = raw;
  KeepStderrAside();
  InstallCrashHandlers();
  InstallStopHandler();
  armed = true;
  SetEmergencyRestore(&RestoreFromSignal);
  WriteAll(outputFd_, EnterSequence());
  taken_ = true;
  return true;
}

void TerminalModes::GiveBack() {
  if (!taken_) return;
  taken_ = false;
  SetEmergencyRestore(nullptr);
  // A stop's handler may have given the terminal back already, and no continue came since.
  if (armed.exchange(false)) {
    WriteAll(outputFd_, LeaveSequence());
    ::tcsetattr(inputFd_, TCSAFLUSH, &restoration.saved);
  }
  std::fflush(stderr);
  PutStderrBack();
  UninstallCrashHandlers();
  UninstallStopHandler();
}

void TerminalModes::TakeAgain() {
  if (!taken_) return;
  // The stop's handler put the default back to let the stop happen.
  InstallStopHandler();
  ::tcsetattr(inputFd_, TCSAFLUSH, &raw_);
  // After SIGTSTP the screen and keyboard modes were given back and are entered again; after
  // SIGSTOP, which no handler sees, they are still ours.
  if (!armed.load()) {
    WriteAll(outputFd_, EnterSequence());
    armed = true;
  }
}

bool TerminalModes::Size(int& columns, int& rows) const {
  winsize size{};
  if (::ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return false;
  }
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

}  // namespace pc
