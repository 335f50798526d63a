#include "pc/mpu401.h"

namespace pc {

Mpu401::Mpu401(uint16_t base, MidiByteSink& sink, Behaviour behaviour)
    : base_(base), sink_(sink), behaviour_(behaviour), uart_(behaviour.startsInUart) {
  busyLeft_ = behaviour_.busyStatusReads;
  inputLeft_ = behaviour_.inputBytesWaiting;
}

void Mpu401::Answer(uint8_t value) {
  answerWaiting_ = true;
  answer_ = value;
}

uint8_t Mpu401::In(uint16_t port) {
  if (port == base_) {
    if (answerWaiting_ && !(behaviour_.inputBeforeAnswer && inputLeft_ > 0)) {
      answerWaiting_ = false;
      return answer_;
    }
    if (inputLeft_ > 0) {
      --inputLeft_;
      ++inputConsumed_;
      return 0x90;  // some MIDI input the program is not interested in
    }
    return 0xFF;
  }
  // Status: bit 6 busy, bit 7 clear when something waits in the data register.
  uint8_t status = 0x3F;  // the low bits of a real interface float; the program ignores them
  bool readable = answerWaiting_ || inputLeft_ > 0;
  if (!readable) status |= kNothingToRead;
  if (busyLeft_ > 0) {
    --busyLeft_;
    status |= kBusyBit;
  }
  return status & 0xC0;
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
