/*
 * Decodes port writes to the timer and interrupt controller: a command byte sets how later channel
 * 0 writes form a divisor, which is stored and then passed to the listener on the writing thread.
 */
#include "pc/timer.h"

namespace pc {

uint8_t Pit::In(uint16_t) {
  return 0;
}

void Pit::Out(uint16_t port, uint8_t value) {
  if (port == kCommandPort) {
    if ((value >> 6) != 0) return;  // other channels drive the speaker and refresh: not ours
    access_ = (value >> 4) & 3;
    mode_ = (value >> 1) & 7;
    // Forgets a pending low byte, so the next pair starts afresh.
    expectHigh_ = false;
    return;
  }
  if (port != kChannel0Port) return;
  uint32_t divisor;
  switch (access_) {
    case 1:
      divisor = value;
      break;
    case 2:
      divisor = uint32_t(value) << 8;
      break;
    default:
      if (!expectHigh_) {
        low_ = value;
        expectHigh_ = true;
        return;
      }
      expectHigh_ = false;
      // Bytes 0x9B, 0x2E give 0x2E9B = 11931, about 100 interrupts a second.
      divisor = low_ | (uint32_t(value) << 8);
      break;
  }
  if (divisor == 0) divisor = 65536;
  divisor_.store(divisor, std::memory_order_relaxed);
  if (listener_) listener_(divisor);
}

void Pic::Out(uint16_t port, uint8_t value) {
  if (port == kMaskPort) {
    mask_ = value;
    return;
  }
  if (value == 0x20) {  // non-specific end of interrupt
    inService_ = false;
    ++eoiCount_;
  }
}

}  // namespace pc
