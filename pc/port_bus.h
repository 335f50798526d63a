// The I/O port bus: IN and OUT routed to the device that owns an address.
#pragma once

#include <array>
#include <cstdint>

#include "pc/midi.h"

namespace pc {

// Where a device answers a port without being called: while its state makes the port plain,
// a read of `readPort` gives `*readValue` and changes nothing, and a write to `writePort` is
// only a byte for `writes`. The device sets and clears these as its state changes; a null
// pointer sends the port through In or Out. The MPU-401 in UART mode is answered this way: the
// player reads its status and writes its data port for every MIDI byte, ten million of them in
// the export of a long song, and a call into the device for each would be most of the run.
struct DirectPorts {
  uint16_t readPort = 0;
  const uint8_t* readValue = nullptr;
  uint16_t writePort = 0;
  MidiByteSink* writes = nullptr;
};

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
  // A real-time byte for a MIDI data port, due `laterNs` after the interrupt being handled
  // (MidiByteSink::ByteLater). False: this device keeps no time; write the byte plainly.
  virtual bool OutLater(uint16_t port, uint8_t value, int64_t laterNs) {
    (void)port, (void)value, (void)laterNs;
    return false;
  }

  DirectPorts direct;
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

  uint8_t In(uint16_t port) { return InFrom(DeviceAt(port), port); }
  void Out(uint16_t port, uint8_t value) { OutTo(DeviceAt(port), port, value); }

  // For a caller that goes to one port many times: the device DeviceAt found for it, asked
  // again when Mapping() has changed. Inline: the player reaches the MPU-401 through these two
  // for every byte it sends.
  static uint8_t InFrom(PortDevice* device, uint16_t port) {
    if (!device) return 0xFF;
    if (device->direct.readValue && port == device->direct.readPort) {
      return *device->direct.readValue;
    }
    return device->In(port);
  }
  static void OutTo(PortDevice* device, uint16_t port, uint8_t value) {
    if (!device) return;
    if (device->direct.writes && port == device->direct.writePort) {
      device->direct.writes->Byte(value);
      return;
    }
    device->Out(port, value);
  }
  // Changes with every Map and Unmap.
  uint32_t Mapping() const { return mapping_; }

  PortDevice* DeviceAt(uint16_t port) const {
    // Newest mapping first, so a test can shadow a standard device with a scripted one.
    for (int i = rangeCount_ - 1; i >= 0; --i) {
      const Range& range = ranges_[i];
      if (port >= range.first && uint32_t(port) < uint32_t(range.first) + range.count) {
        return range.device;
      }
    }
    return nullptr;
  }

 private:
  struct Range {
    uint16_t first = 0;
    uint16_t count = 0;
    PortDevice* device = nullptr;
  };
  std::array<Range, kMaxRanges> ranges_{};
  int rangeCount_ = 0;
  uint32_t mapping_ = 0;
};

}  // namespace pc
