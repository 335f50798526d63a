#include "pc/host/console.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

namespace pc {
namespace {

// A signal handler may touch only lock-free atomics; this flag is the one thing it shares.
std::atomic<int> interruptCount{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int signal) {
  if (interruptCount.fetch_add(1) >= 1) {
    // The second Ctrl+C: the program is not listening, end it as the default action would.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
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
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a sleeping main flow wakes at once to see the flag.
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() {
  return interruptCount.load() > 0;
}

void ReleaseInterrupt() {
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  interruptCount.store(0);
}

}  // namespace pc
