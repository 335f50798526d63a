// The terminal front-end: the text page drawn in the terminal the program runs in, keys read
// from it. Like the window it runs on the main thread inside the main flow's waits, with the
// machine lock released: the display is copied under the lock and drawn outside it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/frontend.h"
#include "pc/render/renderer.h"
#include "pc/term/cell_painter.h"
#include "pc/term/terminal_modes.h"
#include "pc/terminal_keys.h"

namespace pc {

class Machine;

class TerminalFrontend : public Frontend {
 public:
  // The VGA's refresh, for the program's waits for the retrace.
  static constexpr int64_t kFramePeriodNs = 1'000'000'000 / 70;
  // How often the screen is looked at for changes while it changes.
  static constexpr int64_t kPresentPeriodNs = 1'000'000'000 / 60;

  // The terminal read from `inputFd` and drawn on `outputFd` (a test gives a pseudo-terminal).
  TerminalFrontend(Machine& machine, int inputFd = STDIN_FILENO, int outputFd = STDOUT_FILENO);
  ~TerminalFrontend() override;
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  // Takes the terminal; false with `error` set when input or output is not a terminal.
  bool Open(std::string& error);

  void WaitForKey(Machine& machine) override;
  void WaitFrame(Machine& machine) override;
  void ChildStarting(Machine& machine) override;
  void ChildEnded(Machine& machine) override;
  // The terminal's title says it (OSC 2), from the next frame on; the terminal's own title is
  // saved when the front-end starts and put back when it ends.
  void TitleChanged(Machine& machine, const TitleState& state) override;

  // Draws what changed now, whether or not a frame is due; `blinkVisible` draws blinking cells
  // in their visible phase. True when anything was written.
  bool PresentNow(bool blinkVisible = false);
  // What went to the terminal since the start: write calls and bytes.
  uint64_t Writes() const { return writes_; }
  uint64_t BytesWritten() const { return bytesWritten_; }

 private:
  // Reads what the terminal sent and handles a change of size, waiting at most until
  // `deadlineNs` on the machine's monotonic clock (now: not at all).
  void WaitUntil(int64_t deadlineNs);
  void ReadInput();
  void HandleKeyEvents();
  void PresentIfDue(int64_t nowNs);
  void MeasureTerminal();
  // The plain message a terminal too small for `rows` rows shows instead of the page.
  void ShowTooSmall(int rows);
  void Send(const std::string& bytes);

  Machine& machine_;
  int inputFd_;
  int outputFd_;
  TerminalModes modes_;
  TerminalKeyDecoder decoder_;
  std::vector<TerminalKeyEvent> events_;
  std::unique_ptr<CellPainter> painter_;
  int64_t lastInputNs_ = 0;  // a lone ESC waits from here for the rest of its sequence

  DisplaySnapshot snapshot_;
  DisplaySnapshot shown_;
  std::vector<TerminalCell> cells_;
  std::string output_;
  std::string pendingTitle_;  // not yet sent to the terminal; empty when it has it
  bool shownBlink_ = false;
  bool dirty_ = true;
  int columns_ = 0, rows_ = 0;                                   // the terminal's size
  int messageColumns_ = 0, messageRows_ = 0, messageNeeds_ = 0;  // the too-small message shown
  bool open_ = false;
  bool childRunning_ = false;
  bool inputClosed_ = false;  // the terminal hung up

  int64_t originNs_ = 0;
  int64_t nextPresentNs_ = 0;
  int quietChecks_ = 0;
  uint64_t writes_ = 0;
  uint64_t bytesWritten_ = 0;
};

// A terminal front-end on standard input and output; null with `error` set when they are not a
// terminal.
std::unique_ptr<Frontend> OpenTerminalFrontend(Machine& machine, std::string& error);

}  // namespace pc
