// The MPU-401 in UART mode: the only code that touches the interface's two registers.
#pragma once

#include <cstdint>

#include "pc/port_bus.h"

namespace player {

class MpuPort {
 public:
  static constexpr uint8_t kReset = 0xFF;
  static constexpr uint8_t kEnterUart = 0x3F;
  static constexpr uint8_t kAcknowledge = 0xFE;
  static constexpr uint8_t kBusy = 0x40;           // status bit 6
  static constexpr uint8_t kNothingToRead = 0x80;  // status bit 7
  // A byte the interface does not take within this many busy polls is given up, so that the
  // timer interrupt never stalls on a stuck interface.
  static constexpr int kBusyPolls = 255;
  static constexpr int kCommandPolls = 65535;
  static constexpr int kSettleReads = 0x7500;
  // Results of Init as the start-up code tests them.
  static constexpr uint16_t kInitOk = 0;
  static constexpr uint16_t kInitFailed = 0xFFFF;

  explicit MpuPort(pc::PortBus& bus) : bus_(bus) {}

  uint16_t Init(uint16_t base);
  void SetBase(uint16_t base) {
    base_ = base;
    mapping_ = kNotLookedUp;
  }
  uint16_t Base() const { return base_; }

  // Inline for the interface that is ready at once, as it is for almost every byte.
  void WriteByte(uint8_t value) {
    if (mapping_ != bus_.Mapping()) FindDevices();
    const uint8_t status = pc::PortBus::InFrom(statusDevice_, uint16_t(base_ + 1));
    if ((status & kBusy) == 0) {
      pc::PortBus::OutTo(dataDevice_, base_, value);
      return;
    }
    WriteWhenReady(value, status);
  }
  // A real-time byte due `laterNs` after the interrupt being handled, where the interface
  // keeps time; elsewhere written at once like any byte.
  void WriteLater(uint8_t value, int64_t laterNs) {
    if (mapping_ != bus_.Mapping()) FindDevices();
    if (dataDevice_ && dataDevice_->OutLater(base_, value, laterNs)) return;
    WriteByte(value);
  }
  bool SendCommand(uint8_t command);  // true: acknowledged
  void Settle();
  void SendReverbType(uint8_t type) { SendGsMacro(0x30, type); }
  void SendChorusType(uint8_t type) { SendGsMacro(0x38, type); }

  uint8_t LastSettleStatus() const { return lastSettleStatus_; }

 private:
  uint8_t Status() { return bus_.In(uint16_t(base_ + 1)); }
  static constexpr uint32_t kNotLookedUp = 0xFFFFFFFF;
  // The devices at the two registers, looked up once for as long as the bus's mapping stays.
  void FindDevices();
  // The rest of WriteByte's polls, after a first status that said busy.
  void WriteWhenReady(uint8_t value, uint8_t status);
  void SendGsMacro(uint8_t addressLow, uint8_t type);

  pc::PortBus& bus_;
  uint16_t base_ = 0x330;
  uint8_t lastSettleStatus_ = 0;
  uint32_t mapping_ = kNotLookedUp;
  pc::PortDevice* statusDevice_ = nullptr;
  pc::PortDevice* dataDevice_ = nullptr;
};

}  // namespace player
