// The 8253 timer's channel 0, the 8259 interrupt controller and the interrupt vectors.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "pc/interrupt_handler.h"
#include "pc/port_bus.h"

namespace pc {

inline constexpr uint32_t kTimerClockHz = 1193182;
inline constexpr uint8_t kTimerVector = 8;

class InterruptVectors {
 public:
  InterruptHandler Get(uint8_t vector) const { return table_[vector]; }
  void Set(uint8_t vector, InterruptHandler handler) { table_[vector] = handler; }

 private:
  std::array<InterruptHandler, 256> table_{};
};

// Ports 0x40..0x43. Only channel 0 matters; a complete divisor (low byte then high byte after
// a mode command) takes effect at once. Divisor 0 means 65536.
class Pit : public PortDevice {
 public:
  static constexpr uint16_t kChannel0Port = 0x40;
  static constexpr uint16_t kCommandPort = 0x43;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  uint32_t Divisor() const { return divisor_.load(std::memory_order_relaxed); }
  uint8_t Mode() const { return mode_; }
  int64_t PeriodNs() const { return int64_t(Divisor()) * 1000000000 / kTimerClockHz; }

  // Told whenever a new divisor is loaded (the timer thread re-bases its deadlines).
  void OnDivisorChange(std::function<void(uint32_t)> listener) { listener_ = std::move(listener); }

 private:
  std::atomic<uint32_t> divisor_{65536};
  uint8_t mode_ = 3;
  uint8_t access_ = 3;  // 3: low byte then high byte
  bool expectHigh_ = false;
  uint8_t low_ = 0;
  std::function<void(uint32_t)> listener_;
};

// Port 0x20 takes the end-of-interrupt byte, 0x21 the mask.
class Pic : public PortDevice {
 public:
  static constexpr uint16_t kCommandPort = 0x20;
  static constexpr uint16_t kMaskPort = 0x21;

  uint8_t In(uint16_t port) override { return port == kMaskPort ? mask_ : 0; }
  void Out(uint16_t port, uint8_t value) override;

  uint64_t EndOfInterruptCount() const { return eoiCount_; }
  bool InService() const { return inService_; }
  void Raise() { inService_ = true; }

 private:
  uint8_t mask_ = 0;
  bool inService_ = false;
  uint64_t eoiCount_ = 0;
};

}  // namespace pc
