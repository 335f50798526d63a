#include "player/mpu_port.h"

namespace player {

uint16_t MpuPort::Init(uint16_t base) {
  SetBase(base);
  SendCommand(kReset);  // an interface already in UART mode does not answer: that is fine
  SendCommand(kEnterUart);
  Settle();
  SendCommand(kEnterUart);
  Settle();
  bool acknowledged = SendCommand(kEnterUart);
  Settle();
  Settle();
  // Once in UART mode an interface ignores the repeated commands, so a missing acknowledge alone
  // proves nothing; only an address where nothing answers at all (status 0xFF) is a failure.
  if (!acknowledged && lastSettleStatus_ == 0xFF) return kInitFailed;
  return kInitOk;
}

void MpuPort::FindDevices() {
  mapping_ = bus_.Mapping();
  statusDevice_ = bus_.DeviceAt(uint16_t(base_ + 1));
  dataDevice_ = bus_.DeviceAt(base_);
}

void MpuPort::WriteWhenReady(uint8_t value, uint8_t status) {
  for (int polls = 1;; ++polls) {
    // Input the interface offers blocks its output on some models: read it and throw it away.
    if ((status & kNothingToRead) == 0) bus_.In(base_);
    if (polls == kBusyPolls) return;
    status = Status();
    if ((status & kBusy) == 0) {
      bus_.Out(base_, value);
      return;
    }
  }
}

bool MpuPort::SendCommand(uint8_t command) {
  bool ready = false;
  for (int i = 0; i < kCommandPolls && !ready; ++i) ready = (Status() & kBusy) == 0;
  if (!ready) return false;
  bus_.Out(uint16_t(base_ + 1), command);
  for (int i = 0; i < kCommandPolls; ++i) {
    if ((Status() & kNothingToRead) == 0) break;
  }
  // Judged on this one byte: a MIDI input byte in front of the acknowledge counts as failure.
  return bus_.In(base_) == kAcknowledge;
}

void MpuPort::Settle() {
  for (int i = 0; i < kSettleReads; ++i) lastSettleStatus_ = Status();
}

void MpuPort::SendGsMacro(uint8_t addressLow, uint8_t type) {
  // A type byte from a soundtrack file may be anything; only 0..7 are macros, and a data byte
  // of 0x80 or above would break the message.
  type &= 0x07;
  uint8_t message[11] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, addressLow, type, 0, 0xF7};
  int sum = message[5] + message[6] + message[7] + message[8];
  message[9] = uint8_t((128 - sum % 128) % 128);
  for (uint8_t byte : message) WriteByte(byte);
}

}  // namespace player
