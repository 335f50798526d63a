#include "pc/mpu401.h"

namespace pc {

Mpu401::Mpu401(uint16_t base, MidiByteSink& sink, Behaviour behaviour)
    : base_(base), sink_(sink), behaviour_(behaviour), uart_(behaviour.startsInUart) {
  busyLeft_ = behaviour_.busyStatusReads;
  inputLeft_ = behaviour_.inputBytesWaiting;
  UpdateDirectPorts();
}

void Mpu401::Answer(uint8_t value) {
  answerWaiting_ = true;
  answer_ = value;
}

uint8_t Mpu401::PlainStatus() const {
  // Bit 7 is clear when something waits in the data register. The low bits of a real interface
  // float; the program ignores them.
  const bool readable = answerWaiting_ || inputLeft_ > 0;
  return readable ? 0x00 : kNothingToRead;
}

void Mpu401::UpdateDirectPorts() {
  // An interface that reports busy counts its status reads, and sets its count again on every
  // byte it takes: then every read and write goes through In and Out.
  const bool plain = behaviour_.busyStatusReads == 0;
  directStatus_ = PlainStatus();
  direct.readPort = uint16_t(base_ + 1);
  direct.readValue = plain ? &directStatus_ : nullptr;
  direct.writePort = base_;
  direct.writes = plain && uart_ ? &sink_ : nullptr;
}

uint8_t Mpu401::In(uint16_t port) {
  if (port == base_) {
    uint8_t value = 0xFF;
    if (answerWaiting_ && !(behaviour_.inputBeforeAnswer && inputLeft_ > 0)) {
      answerWaiting_ = false;
      value = answer_;
    } else if (inputLeft_ > 0) {
      --inputLeft_;
      ++inputConsumed_;
      value = 0x90;  // some MIDI input the program is not interested in
    }
    UpdateDirectPorts();
    return value;
  }
  // Status: bit 6 busy, bit 7 clear when something waits in the data register.
  uint8_t status = PlainStatus();
  if (busyLeft_ > 0) {
    --busyLeft_;
    status |= kBusyBit;
  }
  return status;
}

void Mpu401::Out(uint16_t port, uint8_t value) {
  if (port == base_) {
    if (!uart_) {
      ++dropped_;  // intelligent mode would take this as data for a command: not modelled
      return;
    }
    sink_.Byte(value);
    busyLeft_ = behaviour_.busyStatusReads;
    return;
  }
  Command(value);
  UpdateDirectPorts();
}

bool Mpu401::OutLater(uint16_t port, uint8_t value, int64_t laterNs) {
  // Only the data port in UART mode passes MIDI on; a real-time byte is one the interface
  // takes between any others, so the busy model does not hold it up.
  if (port != base_ || !uart_) return false;
  sink_.ByteLater(value, laterNs);
  return true;
}

void Mpu401::Command(uint8_t value) {
  if (value == kReset) {
    uart_ = false;
    if (behaviour_.acknowledgesReset) {
      Answer(kAcknowledge);
    } else {
      uart_ = behaviour_.startsInUart;
    }
    return;
  }
  if (uart_) return;  // in UART mode only a reset is recognised
  if (value == kEnterUart) {
    uart_ = true;
    Answer(kAcknowledge);
    return;
  }
  Answer(kAcknowledge);  // every other command of intelligent mode is acknowledged and ignored
}

}  // namespace pc
