// The signals a program polls: the first one's number and status, and Ctrl+C left to a child
// program that owns the terminal.
#include "pc/os/console.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace pc {
namespace {

TEST(Console, SignalsAreKeptForTheProgramToPoll) {
  struct Case {
    int signal;
    bool childRunning;
    bool requested;
    int status;
  } cases[] = {
      {SIGINT, false, true, 130}, {SIGTERM, false, true, 143},
      {SIGHUP, false, true, 129}, {SIGINT, true, false, 0},  // the child's Ctrl+C
      {SIGTERM, true, true, 143},  // a SIGTERM is the program's all the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    CatchInterrupt();
    SetChildRunning(c.childRunning);
    ::raise(c.signal);
    SetChildRunning(false);
    EXPECT_EQ(InterruptRequested(), c.requested);
    EXPECT_EQ(InterruptExitStatus(), c.status);
    ReleaseInterrupt();
  }
}

}  // namespace
}  // namespace pc
