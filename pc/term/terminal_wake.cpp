/*
 * Turns signals and calls from other threads into bytes on one non-blocking pipe, whose read end a
 * wait can poll. A handler sets its flag before it writes, and the taker empties the pipe before
 * it takes the flag. So a signal that lands between those two steps is either seen at once or
 * leaves a byte for the next wait.
 */
#include "pc/term/terminal_wake.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace pc {
namespace {

// Shared with a signal handler and another thread: lock-free atomics and a pipe.
int wakePipe[2] = {-1, -1};
std::atomic<bool> resized{false};
std::atomic<bool> continued{false};
struct sigaction previousWinch {
}, previousCont{};
bool winchCaught = false;

void WriteWakeByte() {
  if (wakePipe[1] < 0) return;
  // A handler may interrupt code that is about to read errno, so the write's own error must not
  // show there.
  const int saved = errno;
  const char byte = 1;
  // A full pipe only means a byte is there already.
  [[maybe_unused]] ssize_t written = ::write(wakePipe[1], &byte, 1);
  errno = saved;
}

extern "C" void OnWinch(int) {
  resized.store(true);
  WriteWakeByte();
}

extern "C" void OnCont(int) {
  continued.store(true);
  WriteWakeByte();
}

}  // namespace

bool StartTerminalWake() {
  if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  if (!winchCaught) {
    struct sigaction action {};
    action.sa_handler = OnWinch;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, &previousWinch);
    action.sa_handler = OnCont;
    ::sigaction(SIGCONT, &action, &previousCont);
    winchCaught = true;
  }
  return wakePipe[0] >= 0;
}

// The pipe stays open, so a late wake from another thread still has a valid descriptor, and a new
// start uses it again.
void StopTerminalWake() {
  if (!winchCaught) return;
  ::sigaction(SIGWINCH, &previousWinch, nullptr);
  ::sigaction(SIGCONT, &previousCont, nullptr);
  winchCaught = false;
}

int TerminalWakeFd() {
  return wakePipe[0];
}

void WakeTerminal() {
  WriteWakeByte();
}

bool TakeTerminalWake() {
  char bytes[64];
  while (wakePipe[0] >= 0 && ::read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
  return resized.exchange(false);
}

bool TakeTerminalContinued() {
  return continued.exchange(false);
}

}  // namespace pc
