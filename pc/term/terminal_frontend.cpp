#include "pc/term/terminal_frontend.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "pc/machine.h"
#include "pc/render/present_pacing.h"
#include "pc/term/terminal_wake.h"
#include "pc/video.h"

namespace pc {
namespace {

constexpr int64_t kEscapeWaitNs = int64_t(TerminalKeyDecoder::kEscapeWaitMs) * 1'000'000;

int DisplayRows(const DisplaySnapshot& display) {
  if (display.state.mode == kGraphicsMode) return kGraphicsTerminalRows;
  return int(display.text.size() / (kTextColumns * 2));
}

void AppendCentred(const std::string& line, int row, int columns, std::string& out) {
  const int column = std::max(0, (columns - int(line.size())) / 2);
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H" + line;
}

}  // namespace

TerminalFrontend::TerminalFrontend(Machine& machine, int inputFd, int outputFd)
    : machine_(machine), inputFd_(inputFd), outputFd_(outputFd), modes_(inputFd, outputFd) {}

TerminalFrontend::~TerminalFrontend() {
  if (!open_) return;
  machine_.midiIn.SetWake(nullptr);
  modes_.GiveBack();
  StopTerminalWake();
}

bool TerminalFrontend::Open(std::string& error) {
  if (::isatty(inputFd_) != 1 || ::isatty(outputFd_) != 1) {
    error = "standard input and output are not a terminal";
    return false;
  }
  painter_ = std::make_unique<CellPainter>(DetectTerminalColours(outputFd_));
  StartTerminalWake();
  if (!modes_.Take(error)) {
    StopTerminalWake();
    return false;
  }
  open_ = true;
  // MIDI input wakes the wait for a key as a key does.
  machine_.midiIn.SetWake(&WakeTerminal);
  MeasureTerminal();
  originNs_ = MonotonicNs();
  nextPresentNs_ = originNs_;
  return true;
}

void TerminalFrontend::MeasureTerminal() {
  if (!modes_.Size(columns_, rows_)) {
    // A terminal that does not say is taken to be large enough.
    columns_ = kTextColumns;
    rows_ = kGraphicsTerminalRows;
  }
  // Whatever the terminal kept across the change, the page is drawn again whole.
  painter_->Forget();
  messageNeeds_ = 0;
  dirty_ = true;
}

void TerminalFrontend::WaitForKey(Machine&) {
  for (;;) {
    WaitUntil(0);
    bool ready = machine_.midiIn.Pending();
    machine_.UnderInterruptLock(
        [&] { ready = ready || machine_.keyboard.Available() || machine_.CloseRequested(); });
    if (ready) return;
    PresentIfDue(MonotonicNs());
    int64_t deadline = nextPresentNs_;
    if (decoder_.Waiting()) deadline = std::min(deadline, lastInputNs_ + kEscapeWaitNs);
    WaitUntil(deadline);
  }
}

void TerminalFrontend::WaitFrame(Machine&) {
  int64_t now = MonotonicNs();
  const int64_t boundary = originNs_ + ((now - originNs_) / kFramePeriodNs + 1) * kFramePeriodNs;
  for (;;) {
    WaitUntil(0);
    now = MonotonicNs();
    PresentIfDue(now);
    if (now >= boundary) return;
    int64_t deadline = std::min(boundary, nextPresentNs_);
    if (decoder_.Waiting()) deadline = std::min(deadline, lastInputNs_ + kEscapeWaitNs);
    WaitUntil(deadline);
  }
}

void TerminalFrontend::ChildStarting(Machine&) {
  // The screen the child was started from is shown, blinking text visible, before the child
  // takes the terminal, which gets its own screen and modes back meanwhile.
  dirty_ = true;
  PresentNow(true);
  modes_.GiveBack();
  childRunning_ = true;
  decoder_.Flush(events_);
  events_.clear();
  machine_.UnderInterruptLock([&] {
    machine_.keyboard.SetHeldFlags(0);
    machine_.keyboard.AllKeysUp();
  });
}

void TerminalFrontend::ChildEnded(Machine&) {
  childRunning_ = false;
  std::string error;
  // Taking the terminal again drops what was typed to it meanwhile.
  if (!modes_.Take(error)) return;
  TakeTerminalWake();
  MeasureTerminal();
  nextPresentNs_ = std::min(nextPresentNs_, MonotonicNs());
}

void TerminalFrontend::TitleChanged(Machine&, const TitleState& state) {
  // Called under the machine's lock: the bytes go out with the next frame.
  pendingTitle_ = WindowTitleText(state);
}

void TerminalFrontend::WaitUntil(int64_t deadlineNs) {
  if (childRunning_) return;
  int timeoutMs = 0;
  const int64_t remaining = deadlineNs - MonotonicNs();
  // Rounded up: waking a little late for a frame costs nothing, waking early spins.
  if (remaining > 0) timeoutMs = int((remaining + 999'999) / 1'000'000);
  // A terminal that hung up is not polled again: it would answer every poll at once.
  pollfd waits[2] = {{inputClosed_ ? -1 : inputFd_, POLLIN, 0}, {TerminalWakeFd(), POLLIN, 0}};
  const int count = waits[1].fd >= 0 ? 2 : 1;
  int ready = ::poll(waits, nfds_t(count), timeoutMs);
  if (ready < 0 && errno != EINTR) return;
  bool anything = false;
  if (count == 2 && (waits[1].revents & POLLIN)) {
    if (TakeTerminalWake()) MeasureTerminal();
    if (TakeTerminalContinued()) {
      modes_.TakeAgain();
      MeasureTerminal();
    }
    anything = true;
  }
  if (ready > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    ReadInput();
    anything = true;
  }
  if (decoder_.Waiting() && MonotonicNs() - lastInputNs_ >= kEscapeWaitNs) {
    decoder_.Flush(events_);
    HandleKeyEvents();
    anything = true;
  }
  if (!anything) return;
  // What a key or a resize leads to is shown as soon as it is drawn.
  quietChecks_ = 0;
  nextPresentNs_ = std::min(nextPresentNs_, MonotonicNs());
}

void TerminalFrontend::ReadInput() {
  char bytes[4096];
  const ssize_t count = ::read(inputFd_, bytes, sizeof bytes);
  if (count < 0 && errno == EINTR) return;
  if (count <= 0) {
    // The terminal is gone (hung up): the program ends as when its window closes.
    inputClosed_ = true;
    machine_.UnderInterruptLock([&] { machine_.RequestClose(); });
    return;
  }
  lastInputNs_ = MonotonicNs();
  decoder_.Feed(std::string_view(bytes, size_t(count)), events_);
  HandleKeyEvents();
}

void TerminalFrontend::HandleKeyEvents() {
  if (events_.empty()) return;
  machine_.UnderInterruptLock([&] {
    Keyboard& keyboard = machine_.keyboard;
    for (const TerminalKeyEvent& event : events_) {
      // The physical key first, the held modifiers next, then the keystroke, as the window
      // tells them; the timer thread reads the flags under this lock (Alt fast-forwards).
      if (event.kind == TerminalKeyEvent::Kind::Release) {
        keyboard.KeyUp(event.key.hostKey);
      } else if (event.kind != TerminalKeyEvent::Kind::Modifiers) {
        keyboard.KeyDown(event.key.hostKey);
      }
      if (event.flagsKnown) keyboard.SetHeldFlags(event.shiftFlags);
      const bool keystroke = event.kind == TerminalKeyEvent::Kind::Press ||
                             event.kind == TerminalKeyEvent::Kind::Repeat;
      // A full queue drops the key, as the BIOS does (it beeps).
      if (keystroke && (event.key.character != 0 || event.key.scan != 0)) {
        keyboard.Push(event.key);
      }
    }
  });
  events_.clear();
}

void TerminalFrontend::PresentIfDue(int64_t nowNs) {
  if (nowNs < nextPresentNs_) return;
  quietChecks_ = PresentNow() ? 0 : quietChecks_ + 1;
  nextPresentNs_ = NextLookNs(nextPresentNs_, nowNs, quietChecks_, kPresentPeriodNs);
}

bool TerminalFrontend::PresentNow(bool blinkVisible) {
  if (!open_ || !modes_.Taken()) return false;
  machine_.UnderInterruptLock([&] { TakeSnapshot(machine_.video, snapshot_); });
  const bool blink = blinkVisible || BlinkPhaseAt(uint64_t(MonotonicNs() / 1'000'000));
  const bool blinkChanged = blink != shownBlink_ && BlinkingCellsIn(snapshot_);
  const int rows = DisplayRows(snapshot_);
  if (columns_ < kTextColumns || rows_ < rows) {
    ShowTooSmall(rows);
    return false;
  }
  output_.clear();
  if (!pendingTitle_.empty()) {
    // OSC 2, with no control character of the title's own to end it early.
    output_ += "\x1b]2;";
    for (char c : pendingTitle_) {
      if (uint8_t(c) >= 0x20 && c != 0x7F) output_ += c;
    }
    output_ += '\x07';
    pendingTitle_.clear();
  }
  if (dirty_ || blinkChanged || !SameDisplay(snapshot_, shown_)) {
    TerminalCellsOf(snapshot_, blink, cells_);
    painter_->Paint(cells_, rows, CursorOf(snapshot_.state), output_);
  }
  std::swap(shown_, snapshot_);
  shownBlink_ = blink;
  dirty_ = false;
  if (output_.empty()) return false;
  Send(output_);
  return true;
}

void TerminalFrontend::ShowTooSmall(int rows) {
  if (messageNeeds_ == rows && messageColumns_ == columns_ && messageRows_ == rows_) return;
  messageNeeds_ = rows;
  messageColumns_ = columns_;
  messageRows_ = rows_;
  output_ = "\x1b[0m\x1b[?25l\x1b[2J";
  const int top = std::max(0, rows_ / 2 - 1);
  AppendCentred("Notewright needs a terminal of " + std::to_string(kTextColumns) + " x " +
                    std::to_string(rows) + " characters;",
                top, columns_, output_);
  AppendCentred("this one is " + std::to_string(columns_) + " x " + std::to_string(rows_) +
                    ". Make it larger, or its font smaller.",
                top + 1, columns_, output_);
  Send(output_);
  // The page comes back whole once the terminal is large enough.
  painter_->Forget();
  dirty_ = true;
}

void TerminalFrontend::Send(const std::string& bytes) {
  size_t done = 0;
  ++writes_;
  while (done < bytes.size()) {
    const ssize_t n = ::write(outputFd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  bytesWritten_ += done;
}

std::unique_ptr<Frontend> OpenTerminalFrontend(Machine& machine, std::string& error) {
  auto frontend = std::make_unique<TerminalFrontend>(machine);
  if (!frontend->Open(error)) return nullptr;
  return frontend;
}

}  // namespace pc
