// The small devices: the BIOS key queue and shift flags, MIDI message assembly, the port bus.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "pc/keyboard.h"
#include "pc/midi.h"
#include "pc/mpu401.h"
#include "pc/port_bus.h"

namespace pc::test {
namespace {

// The scan code carries the position in the queue, so order can be checked even though the
// characters repeat after 26 keys.
TEST(KeyboardTest, QueueKeepsOrderAndRefusesWhenFull) {
  Memory memory;
  Keyboard keyboard(memory);
  for (int i = 0; i < Keyboard::kQueueSize; ++i) {
    ASSERT_TRUE(keyboard.Push(BiosKey{uint8_t('a' + i % 26), uint8_t(i)}));
  }
  // The refused key must leave the queue as it was: the loop below still finds exactly the earlier
  // keys, in order.
  EXPECT_FALSE(keyboard.Push(BiosKey{'z', 0x2C}));
  BiosKey key;
  // Peek must not remove the key, as the first Pop below expects scan 0 again.
  ASSERT_TRUE(keyboard.Peek(key));
  EXPECT_EQ(key.scan, 0);
  for (int i = 0; i < Keyboard::kQueueSize; ++i) {
    ASSERT_TRUE(keyboard.Pop(key));
    EXPECT_EQ(key.scan, i);
  }
  EXPECT_FALSE(keyboard.Pop(key));
  // The ring wraps: room again, order kept.
  keyboard.Push(BiosKey{0, 0x48});
  // Two keys are pushed after the queue was filled and drained, so their slots lie past the point
  // where the ring starts over.
  keyboard.Push(BiosKey{0, 0x50});
  keyboard.Pop(key);
  // Word puts the scan code in the high byte and the character in the low one: scan 0x48 with
  // character 0 gives 0x4800.
  EXPECT_EQ(key.Word(), 0x4800);
  keyboard.Pop(key);
  EXPECT_EQ(key.Word(), 0x5000);
}

// Flags come from three places that must combine without erasing each other: the lock bits already
// in memory, the keys held now, and the flags a queued keystroke brings along.
TEST(KeyboardTest, ShiftFlagsFollowHeldKeysAndTheKeystrokesOwn) {
  Memory memory;
  memory.Write8(kShiftFlagsAddress, 0x20);  // Num Lock on: lock states are left alone
  Keyboard keyboard(memory);
  keyboard.SetHeldFlags(kAlt);
  EXPECT_EQ(memory.Read8(kShiftFlagsAddress), 0x20 | kAlt);
  EXPECT_EQ(memory.Read8(kShiftFlags2Address) & 0x03, 0x02);  // left Alt
  keyboard.Push(BiosKey{0, 0x52, kLeftShift});                // Shift+Ins from a script
  BiosKey key;
  keyboard.Pop(key);
  // The keystroke's own Shift joins the flags at Pop, not at Push, and lasts until EndKeystroke.
  EXPECT_EQ(keyboard.ShiftFlags(), 0x20 | kAlt | kLeftShift);  // while the key is handled
  keyboard.EndKeystroke();
  EXPECT_EQ(keyboard.ShiftFlags(), 0x20 | kAlt);
  keyboard.SetHeldFlags(kCtrl);
  // SetHeldFlags replaces the held set, so Alt is gone. The low byte is the ordinary flags and
  // 0x0100 is the left Ctrl bit in the high byte.
  EXPECT_EQ(keyboard.ExtendedShiftState(), 0x0100 | 0x20 | kCtrl);
  keyboard.SetHeldFlags(0);
  EXPECT_EQ(keyboard.ShiftFlags(), 0x20);
}

// Feeds the bytes one by one and prints each finished message in brackets, so a test can compare
// both the contents and the order in which messages came out. Numbers are unpadded hex: 0x07
// prints as "7".
std::string Assemble(std::initializer_list<int> bytes) {
  MidiAssembler assembler;
  std::ostringstream out;
  for (int byte : bytes) {
    MidiMessage message;
    if (!assembler.Feed(uint8_t(byte), message)) continue;
    out << '[';
    for (int i = 0; i < message.length; ++i) {
      // The cast to int is needed because a stream prints a uint8_t as a character.
      out << (i ? " " : "") << std::hex << std::uppercase << int(message.bytes[i]);
    }
    out << ']';
  }
  return out.str();
}

// Running status means that data bytes may reuse the last channel status: 90 3C 64 3E 50 gives two
// note messages. Real-time bytes come out at once, even inside another message, and do not disturb
// it. Exclusive and system common messages cancel running status, so data after them is dropped
// until a new status arrives.
TEST(MidiAssemblerTest, CutsStreamsIntoWholeMessages) {
  struct Case {
    const char* what;
    std::initializer_list<int> bytes;
    const char* messages;
  } cases[] = {
      {"note on", {0x90, 0x3C, 0x64}, "[90 3C 64]"},
      {"note off", {0x80, 0x3C, 0x40}, "[80 3C 40]"},
      {"key pressure", {0xA0, 0x3C, 0x40}, "[A0 3C 40]"},
      {"controller", {0xB0, 0x07, 0x64}, "[B0 7 64]"},
      {"channel pressure", {0xD0, 0x40, 0x41}, "[D0 40][D0 41]"},
      {"pitch bend", {0xE0, 0x00, 0x40}, "[E0 0 40]"},
      {"song position", {0xF2, 0x01, 0x02}, "[F2 1 2]"},
      {"song select", {0xF3, 0x05}, "[F3 5]"},
      {"running status", {0x90, 0x3C, 0x64, 0x3E, 0x50}, "[90 3C 64][90 3E 50]"},
      {"one data byte", {0xC0, 0x05, 0x06}, "[C0 5][C0 6]"},
      {"data without status", {0x3C, 0x64, 0x90, 0x3C, 0x64}, "[90 3C 64]"},
      {"real-time inside", {0x90, 0x3C, 0xF8, 0x64}, "[F8][90 3C 64]"},
      {"exclusive", {0xF0, 0x41, 0x10, 0x42, 0xF7}, "[F0 41 10 42 F7]"},
      {"real-time inside exclusive", {0xF0, 0x41, 0xFE, 0x10, 0xF7}, "[FE][F0 41 10 F7]"},
      {"exclusive ends running status",
       {0x90, 0x3C, 0x64, 0xF0, 0x01, 0xF7, 0x3E, 0x64},
       "[90 3C 64][F0 1 F7]"},
      {"unterminated exclusive", {0xF0, 0x41, 0x10, 0x90, 0x3C, 0x64}, "[90 3C 64]"},
      {"system common ends running status",
       {0x90, 0x3C, 0x64, 0xF1, 0x05, 0x3E, 0x64},
       "[90 3C 64][F1 5]"},
      {"new status drops a partial message", {0x90, 0x3C, 0xB0, 0x07, 0x64}, "[B0 7 64]"},
      {"tune request", {0xF6}, "[F6]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Assemble(c.bytes), c.messages) << c.what;
  }
}

// Ignores the port number and returns one stored value for all its ports, so the value read shows
// which device the bus chose.
class Latch : public PortDevice {
 public:
  explicit Latch(uint8_t value) : value_(value) {}
  uint8_t In(uint16_t) override { return value_; }
  void Out(uint16_t, uint8_t value) override { value_ = value; }

 private:
  uint8_t value_;
};

TEST(PortBusTest, UnmappedPortsReadFFAndMappingsShadow) {
  PortBus bus;
  Latch standard(0x11), scripted(0x22);
  EXPECT_EQ(bus.In(0x330), 0xFF);
  bus.Out(0x330, 0x3F);  // goes nowhere
  EXPECT_EQ(bus.In(0x330), 0xFF);
  // A count of 2 covers 0x330 and 0x331, hence the checks on either side of the range.
  ASSERT_TRUE(bus.Map(0x330, 2, standard));
  EXPECT_EQ(bus.In(0x330), 0x11);
  EXPECT_EQ(bus.In(0x331), 0x11);
  EXPECT_EQ(bus.In(0x332), 0xFF);  // one past the range
  EXPECT_EQ(bus.In(0x32F), 0xFF);
  // The later mapping wins on 0x331 alone; 0x330 still belongs to the first device.
  ASSERT_TRUE(bus.Map(0x331, 1, scripted));
  EXPECT_EQ(bus.In(0x331), 0x22);
  bus.Out(0x331, 0x33);
  EXPECT_EQ(bus.In(0x330), 0x11);
  bus.Unmap(scripted);
  // Removing the upper mapping uncovers the lower one. Reading 0x11 also shows that the 0x33
  // written above never reached the device beneath.
  EXPECT_EQ(bus.In(0x331), 0x11);
  bus.Unmap(standard);
  EXPECT_EQ(bus.In(0x330), 0xFF);
}

// The bus answers an MPU-401's status and takes its data bytes without calling it while those
// are plain: what a program reads and what reaches the sink must be what the interface's own In
// and Out give, whatever it is asked in whatever order.
TEST(PortBusTest, AnMpu401OnTheBusAnswersAsItsOwnInAndOut) {
  struct Collect : MidiByteSink {
    void Byte(uint8_t value) override { bytes.push_back(value); }
    std::vector<uint8_t> bytes;
  };
  struct Case {
    const char* what;
    Mpu401::Behaviour behaviour;
  };
  // Starts from the default behaviour and applies one change, so a case lists just what differs
  // from the standard interface.
  auto with = [](auto change) {
    Mpu401::Behaviour b;
    change(b);
    return b;
  };
  const Case cases[] = {
      {"standard", {}},
      {"already in UART mode", with([](auto& b) {
         b.startsInUart = true;
         b.acknowledgesReset = false;
       })},
      {"busy for three reads", with([](auto& b) { b.busyStatusReads = 3; })},
      {"input waiting", with([](auto& b) { b.inputBytesWaiting = 40; })},
      {"input before the answer", with([](auto& b) {
         b.inputBytesWaiting = 40;
         b.inputBeforeAnswer = true;
       })},
  };
  constexpr uint16_t kBase = 0x330;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Collect onBusBytes, ownBytes;
    // Two devices with equal settings get the same traffic, one through the bus and one directly.
    // They need separate sinks and state because a read can itself change the device, for instance
    // by consuming a waiting byte.
    Mpu401 onBus(kBase, onBusBytes, c.behaviour), own(kBase, ownBytes, c.behaviour);
    PortBus bus;
    ASSERT_TRUE(bus.Map(kBase, 2, onBus));
    PortDevice& ownPorts = own;
    // The fixed seed repeats the same sequence on each run, so a failing step number can be
    // reproduced.
    std::mt19937 rng(7);
    for (int step = 0; step < 4000; ++step) {
      const uint16_t port = uint16_t(kBase + rng() % 2);
      if (rng() % 2) {
        // ASSERT stops at the first difference, because once the two states diverge the later
        // steps say nothing new.
        ASSERT_EQ(bus.In(port), ownPorts.In(port)) << "step " << step;
        continue;
      }
      // Commands: mostly reset and UART mode, sometimes another; data: any byte.
      const uint8_t commands[] = {Mpu401::kReset, Mpu401::kEnterUart, 0xAC};
      // The base port takes data and the one above it commands. Limiting the commands to three
      // makes resets and UART mode frequent enough for data to get through.
      const uint8_t value = port == kBase ? uint8_t(rng()) : commands[rng() % 3];
      bus.Out(port, value);
      ownPorts.Out(port, value);
    }
    EXPECT_EQ(onBusBytes.bytes, ownBytes.bytes);
    // Without this, two empty sinks would compare equal and prove nothing.
    EXPECT_FALSE(ownBytes.bytes.empty());
    EXPECT_EQ(onBus.InUartMode(), own.InUartMode());
    EXPECT_EQ(onBus.BytesDropped(), own.BytesDropped());
    EXPECT_EQ(onBus.InputBytesConsumed(), own.InputBytesConsumed());
  }
}

}  // namespace
}  // namespace pc::test
