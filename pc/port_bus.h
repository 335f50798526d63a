// The I/O port bus: IN and OUT routed to the device that owns an address.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

// A fixed table of address ranges: the timer thread goes through it for every MIDI byte, so
// it never allocates. An address with no device reads 0xFF and ignores writes.
class PortBus {
 public:
  static constexpr int kMaxRanges = 32;

  // Maps ports [first, first + count) to the device; a later mapping shadows an earlier one.
  // Returns false when the table is full.
  bool Map(uint16_t first, uint16_t count, PortDevice& device);
  void Unmap(PortDevice& device);

  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  PortDevice* DeviceAt(uint16_t port) const;

 private:
  struct Range {
    uint16_t first = 0;
    uint16_t count = 0;
    PortDevice* device = nullptr;
  };
  std::array<Range, kMaxRanges> ranges_{};
  int rangeCount_ = 0;
};

}  // namespace pc
