// What the machine's parts and the layers above ask of the machine as a whole, each as a narrow
// interface: a part takes the one it uses, and a test can hand it a stand-in.
#pragma once

#include <cstdint>
#include <functional>

#include "pc/keyboard.h"

namespace pc {

// The machine's clock as a device sees a byte arrive: the time, the interrupts fired so far, and
// whether a timer interrupt is being handled.
class MachineClock {
 public:
  // Machine time in ns since the machine started: inside a handler the deadline of the
  // interrupt being handled, otherwise now (deterministic: the deadline of the last interrupt).
  virtual int64_t NowNs() const = 0;
  virtual uint64_t InterruptCount() const = 0;
  virtual bool InInterrupt() const = 0;

 protected:
  ~MachineClock() = default;
};

// The main flow's two waits, with the interrupt lock released while they wait.
class MainFlowWaits {
 public:
  virtual BiosKey ReadKey() = 0;   // INT 16h AH=10h (and 00h): waits until a key is queued
  virtual void WaitRetrace() = 0;  // one display frame

 protected:
  ~MainFlowWaits() = default;
};

// How a child program runs beside the machine: with the interrupt lock released, so that the
// timer plays on, and with the front-end told before and after. `child` is handed the
// front-end's poll for the wait (empty without a front-end): called again and again while the
// child runs, each call waiting a little; false when it has nothing to do.
class ChildRunner {
 public:
  using ChildRun = std::function<void(const std::function<bool()>& whileWaiting)>;
  virtual void RunChild(const ChildRun& child) = 0;

 protected:
  ~ChildRunner() = default;
};

}  // namespace pc
