// A far address in the vector table: the handler and the object it belongs to. Its own header,
// so that the DOS call interface (vectors 25h and 35h) can name it without the timer's devices.
#pragma once

namespace pc {

struct InterruptHandler {
  void (*entry)(void* context) = nullptr;
  void* context = nullptr;

  explicit operator bool() const { return entry != nullptr; }
  void operator()() const {
    if (entry) entry(context);
  }
  friend bool operator==(const InterruptHandler& a, const InterruptHandler& b) {
    return a.entry == b.entry && a.context == b.context;
  }
};

}  // namespace pc
