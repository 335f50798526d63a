// The terminal's modes while the front-end draws in it: raw input, the alternate screen, no
// autowrap, the cursor hidden, the keyboard protocol. They are given back on every way out: the
// front-end's end, a child program's turn, a second Ctrl+C and a crash signal alike.
#pragma once

#include <termios.h>

#include <string>

namespace pc {

class TerminalModes {
 public:
  // The terminal read from `inputFd` and drawn on `outputFd`.
  TerminalModes(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {}
  ~TerminalModes() { GiveBack(); }
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  // False with `error` set when `inputFd` is no terminal.
  bool Take(std::string& error);
  // Idempotent; what Take changed is as it was before.
  void GiveBack();
  // After the process continued from a stop: the modes set again (the shell that had the
  // terminal meanwhile sets its own). Nothing when they are not taken.
  void TakeAgain();
  bool Taken() const { return taken_; }

  // The terminal's size in cells; false when it does not say.
  bool Size(int& columns, int& rows) const;

  // The bytes that enter and leave the modes (the keyboard's among them), for tests.
  static std::string EnterSequence();
  static std::string LeaveSequence();

 private:
  int inputFd_;
  int outputFd_;
  bool taken_ = false;
  termios raw_{};
};

}  // namespace pc
