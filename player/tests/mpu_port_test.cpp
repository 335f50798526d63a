#include "player/mpu_port.h"

#include <gtest/gtest.h>

#include <vector>

#include "midi_stream.h"
#include "pc/mpu401.h"
#include "pc/port_bus.h"

namespace player {
namespace {

using testing::MidiRecorder;

constexpr uint16_t kBase = 0x330;

// Counts the status reads an interface sees, to pin the bounded waits.
class CountingBus : public pc::PortDevice {
 public:
  explicit CountingBus(pc::PortDevice& inner) : inner_(inner) {}
  uint8_t In(uint16_t port) override {
    if (port == kBase + 1) ++statusReads;
    return inner_.In(port);
  }
  void Out(uint16_t port, uint8_t value) override { inner_.Out(port, value); }
  int statusReads = 0;

 private:
  pc::PortDevice& inner_;
};

struct InitCase {
  const char* name;
  bool present;
  pc::Mpu401::Behaviour behaviour;
  uint16_t expected;
};

class MpuInit : public ::testing::TestWithParam<InitCase> {};

TEST_P(MpuInit, ResultAndUartMode) {
  const InitCase& c = GetParam();
  pc::PortBus bus;
  MidiRecorder recorder;
  pc::Mpu401 mpu(kBase, recorder, c.behaviour);
  if (c.present) bus.Map(kBase, 2, mpu);
  MpuPort port(bus);
  EXPECT_EQ(port.Init(kBase), c.expected);
  EXPECT_EQ(port.Base(), kBase);
  if (c.present) {
    EXPECT_TRUE(mpu.InUartMode());
    // In UART mode the interface passes data bytes on: proof that it can be played.
    port.WriteByte(0x90);
    ASSERT_EQ(recorder.bytes.size(), 1u);
  }
}

pc::Mpu401::Behaviour AlreadyInUart() {
  pc::Mpu401::Behaviour b;
  b.acknowledgesReset = false;
  b.startsInUart = true;
  return b;
}

pc::Mpu401::Behaviour SlowAndChatty() {
  pc::Mpu401::Behaviour b;
  b.busyStatusReads = 40;
  b.inputBytesWaiting = 3;
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, MpuInit,
    ::testing::Values(InitCase{"absent", false, {}, MpuPort::kInitFailed},
                      InitCase{"standard", true, {}, MpuPort::kInitOk},
                      InitCase{"alreadyInUart", true, AlreadyInUart(), MpuPort::kInitOk},
                      InitCase{"busyWithInput", true, SlowAndChatty(), MpuPort::kInitOk}),
    [](const ::testing::TestParamInfo<InitCase>& info) { return info.param.name; });

TEST(MpuPort, CommandAcknowledgeIsJudgedOnTheOneByteRead) {
  pc::PortBus bus;
  MidiRecorder recorder;
  pc::Mpu401 standard(kBase, recorder);
  bus.Map(kBase, 2, standard);
  MpuPort port(bus);
  port.SetBase(kBase);
  EXPECT_TRUE(port.SendCommand(MpuPort::kReset));
  EXPECT_TRUE(port.SendCommand(MpuPort::kEnterUart));
  // In UART mode the repeated command goes unanswered.
  EXPECT_FALSE(port.SendCommand(MpuPort::kEnterUart));

  // A MIDI input byte in front of the acknowledge makes the command fail.
  pc::Mpu401::Behaviour chatty;
  chatty.inputBytesWaiting = 1;
  chatty.inputBeforeAnswer = true;
  pc::Mpu401 withInput(kBase, recorder, chatty);
  bus.Map(kBase, 2, withInput);
  EXPECT_FALSE(port.SendCommand(MpuPort::kReset));
}

TEST(MpuPort, WaitsAreBounded) {
  MidiRecorder recorder;
  // A stuck busy interface: 65535 reads, then the command is given up unwritten.
  pc::Mpu401::Behaviour stuck;
  stuck.busyStatusReads = 1 << 30;
  stuck.startsInUart = true;  // a byte that got through would be recorded
  pc::Mpu401 busy(kBase, recorder, stuck);
  CountingBus countingBusy(busy);
  pc::PortBus busyBus;
  busyBus.Map(kBase, 2, countingBusy);
  MpuPort busyPort(busyBus);
  busyPort.SetBase(kBase);
  EXPECT_FALSE(busyPort.SendCommand(MpuPort::kReset));
  EXPECT_EQ(countingBusy.statusReads, MpuPort::kCommandPolls);
  EXPECT_TRUE(busy.InUartMode());  // the reset never reached it

  countingBusy.statusReads = 0;
  busyPort.Settle();
  EXPECT_EQ(countingBusy.statusReads, 29952);

  // A data byte is given up after 255 busy polls, silently.
  countingBusy.statusReads = 0;
  busyPort.WriteByte(0x90);
  EXPECT_EQ(countingBusy.statusReads, 255);
  EXPECT_TRUE(recorder.bytes.empty());
}

TEST(MpuPort, InputWaitingWhileBusyIsConsumedAndNeverPassedOn) {
  struct Case {
    int busyReads;
    bool written;
  };
  for (Case c : {Case{3, true}, Case{254, true}, Case{255, false}}) {
    SCOPED_TRACE(c.busyReads);
    pc::PortBus bus;
    MidiRecorder recorder;
    pc::Mpu401::Behaviour behaviour;
    behaviour.startsInUart = true;
    behaviour.busyStatusReads = c.busyReads;
    behaviour.inputBytesWaiting = 2;
    pc::Mpu401 mpu(kBase, recorder, behaviour);
    bus.Map(kBase, 2, mpu);
    MpuPort port(bus);
    port.SetBase(kBase);
    port.WriteByte(0x3C);
    EXPECT_EQ(mpu.InputBytesConsumed(), 2);
    std::vector<uint8_t> expected;
    if (c.written) expected.push_back(0x3C);
    std::vector<uint8_t> got;
    for (auto& b : recorder.bytes) got.push_back(b.value);
    EXPECT_EQ(got, expected);
  }
}

// WriteByte finds the interface once, and again whenever the bus's mapping changes: a byte goes
// to the device mapped at the time it is written.
TEST(MpuPort, EachByteGoesToTheInterfaceMappedWhenItIsWritten) {
  pc::PortBus bus;
  MidiRecorder first, second;
  pc::Mpu401::Behaviour uart;
  uart.startsInUart = true;
  pc::Mpu401 standard(kBase, first, uart), shadow(kBase, second, uart);
  bus.Map(kBase, 2, standard);
  MpuPort port(bus);
  port.SetBase(kBase);
  port.WriteByte(0x90);
  bus.Map(kBase, 2, shadow);
  port.WriteByte(0x91);
  bus.Unmap(shadow);
  port.WriteByte(0x92);
  EXPECT_EQ(first.Log(), "0  90\n0  92\n");
  EXPECT_EQ(second.Log(), "0  91\n");
}

TEST(MpuPort, GsMacroMessages) {
  pc::PortBus bus;
  MidiRecorder recorder;
  pc::Mpu401::Behaviour uart;
  uart.startsInUart = true;
  pc::Mpu401 mpu(kBase, recorder, uart);
  bus.Map(kBase, 2, mpu);
  MpuPort port(bus);
  port.SetBase(kBase);

  port.SendReverbType(4);
  port.SendChorusType(7);
  port.SendReverbType(0);
  port.SendChorusType(0);
  EXPECT_EQ(recorder.Log(),
            "0  F0 41 10 42 12 40 01 30 04 0B F7\n"
            "0  F0 41 10 42 12 40 01 38 07 00 F7\n"
            "0  F0 41 10 42 12 40 01 30 00 0F F7\n"
            "0  F0 41 10 42 12 40 01 38 00 07 F7\n");

  // A type byte from a file beyond 0..7 still makes a message of data bytes only.
  recorder.Clear();
  port.SendReverbType(0x84);
  EXPECT_EQ(testing::CheckStream(recorder.bytes), "");
  EXPECT_EQ(recorder.Log(), "0  F0 41 10 42 12 40 01 30 04 0B F7\n");
}

}  // namespace
}  // namespace player
