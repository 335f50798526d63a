#include "pc/term/terminal_modes.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
};
Restoration restoration;
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction previousActions[sizeof kCrashSignals / sizeof kCrashSignals[0]];
bool handlersInstalled = false;

// Async-signal-safe: write and tcsetattr only.
void RestoreFromSignal() {
  if (!armed.exchange(false)) return;
  const int saved = errno;
  size_t done = 0;
  while (done < restoration.length) {
    ssize_t n = ::write(restoration.outputFd, restoration.bytes + done, restoration.length - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += size_t(n);
  }
  ::tcsetattr(restoration.inputFd, TCSAFLUSH, &restoration.saved);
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
  InstallCrashHandlers();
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
  if (!armed.exchange(false)) return;  // a signal handler gave it back already
  WriteAll(outputFd_, LeaveSequence());
  ::tcsetattr(inputFd_, TCSAFLUSH, &restoration.saved);
  UninstallCrashHandlers();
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
