#include "pc/os/console.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace pc {
namespace {

// A signal handler may touch only lock-free atomics and async-signal-safe calls: these are all it
// shares with the program.
std::atomic<int> interruptCount{0};
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
// A half-written output to remove when a second signal ends the process at once.
char cleanupPath[4096];
std::atomic<bool> cleanupSet{false};

// While a child program owns the terminal, its Ctrl+C is its own: the kernel sends it to the
// whole foreground group, and the program waiting for the child must not take it as its end.
std::atomic<bool> childRunning{false};

// A terminal front-end's restoration of its modes, for the end that skips its destructor.
std::atomic<void (*)()> emergencyRestore{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free);

// The self-pipe a waiting thread reads: the handler writes one byte (write is
// async-signal-safe; a full pipe only means the byte is there already).
int interruptPipe[2] = {-1, -1};

extern "C" void OnInterrupt(int signal) {
  if (signal == SIGINT && childRunning.load()) return;
  if (interruptCount.fetch_add(1) == 0) {
    firstSignal.store(signal);
    if (interruptPipe[1] >= 0) {
      const int saved = errno;
      const char byte = 1;
      [[maybe_unused]] ssize_t written = ::write(interruptPipe[1], &byte, 1);
      errno = saved;
    }
    return;
  }
  // The second one: the program is not listening. End it as the default action would, leaving
  // no temporary file behind.
  if (cleanupSet.load()) ::unlink(cleanupPath);
  if (void (*restore)() = emergencyRestore.load()) restore();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
  return stream && ::isatty(::fileno(stream)) == 1;
}

int TerminalColumns(std::FILE* stream, int fallback) {
  if (!IsTerminal(stream)) return fallback;
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return fallback;
  return size.ws_col;
}

void CatchInterrupt() {
  interruptCount.store(0);
  firstSignal.store(0);
  if (interruptPipe[0] < 0 && ::pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    interruptPipe[0] = interruptPipe[1] = -1;
  }
  // A byte left from a signal handled before starts nothing new.
  char stale[16];
  while (interruptPipe[0] >= 0 && ::read(interruptPipe[0], stale, sizeof stale) > 0) {
  }
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // The main flow polls the flag; interrupted system calls go on as if nothing had happened.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  // A write past the file-size limit fails with EFBIG, which the writer reports and cleans up,
  // instead of killing the process with its file half written.
  ::signal(SIGXFSZ, SIG_IGN);
}

bool InterruptRequested() {
  return interruptCount.load() > 0;
}

int InterruptFd() {
  return interruptPipe[0];
}

int InterruptSignal() {
  return firstSignal.load();
}

int InterruptExitStatus() {
  int signal = firstSignal.load();
  return signal ? 128 + signal : 0;
}

const char* InterruptSignalName() {
  switch (firstSignal.load()) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "";
  }
}

void SetInterruptCleanup(const std::string& path) {
  cleanupSet.store(false);
  if (path.empty() || path.size() >= sizeof cleanupPath) return;
  std::memcpy(cleanupPath, path.c_str(), path.size() + 1);
  cleanupSet.store(true);
}

void SetEmergencyRestore(void (*restore)()) {
  emergencyRestore.store(restore);
}

void SetChildRunning(bool running) {
  childRunning.store(running);
}

void ReleaseInterrupt() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
  interruptCount.store(0);
  firstSignal.store(0);
}

}  // namespace pc
