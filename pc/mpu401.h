// An MPU-401 MIDI interface: data port at the base, status/command port at base + 1.
#pragma once

#include <cstdint>

#include "pc/midi.h"
#include "pc/port_bus.h"

namespace pc {

class Mpu401 : public PortDevice {
 public:
  static constexpr uint8_t kReset = 0xFF;
  static constexpr uint8_t kEnterUart = 0x3F;
  static constexpr uint8_t kAcknowledge = 0xFE;
  static constexpr uint8_t kBusyBit = 0x40;        // status bit 6: cannot take a byte now
  static constexpr uint8_t kNothingToRead = 0x80;  // status bit 7

  // Ways real interfaces misbehave, for tests. The default is a well-behaved interface.
  struct Behaviour {
    bool acknowledgesReset = true;  // false: already in UART mode, a reset goes unanswered
    bool startsInUart = false;
    int busyStatusReads = 0;         // status reads that report busy before each accepted byte
    int inputBytesWaiting = 0;       // MIDI input bytes offered while output is busy
    bool inputBeforeAnswer = false;  // the waiting input is read before a command's answer
  };

  Mpu401(uint16_t base, MidiByteSink& sink) : Mpu401(base, sink, Behaviour{}) {}
  Mpu401(uint16_t base, MidiByteSink& sink, Behaviour behaviour);
  // The bus holds on to this interface's status register.
  Mpu401(const Mpu401&) = delete;
  Mpu401& operator=(const Mpu401&) = delete;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  bool OutLater(uint16_t port, uint8_t value, int64_t laterNs) override;

  uint16_t Base() const { return base_; }
  bool InUartMode() const { return uart_; }
  int InputBytesConsumed() const { return inputConsumed_; }
  int BytesDropped() const { return dropped_; }

 private:
  void Answer(uint8_t value);
  void Command(uint8_t value);
  // The status a read gives now, before any busy report.
  uint8_t PlainStatus() const;
  // Lets the bus answer the status read and take the data byte alone while they are plain.
  void UpdateDirectPorts();

  uint16_t base_;
  MidiByteSink& sink_;
  Behaviour behaviour_;
  bool uart_ = false;
  bool answerWaiting_ = false;
  uint8_t answer_ = 0;
  int busyLeft_ = 0;
  int inputLeft_ = 0;
  int inputConsumed_ = 0;
  int dropped_ = 0;
  uint8_t directStatus_ = 0;
};

}  // namespace pc
