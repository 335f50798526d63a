/*
 * Drives the mixer's registers through a port bus, by selecting an index and then moving data, and
 * checks what reads back: reset values, masked bits, the old registers as views of the new ones,
 * and the log of writes. The last test leaves the bus out, writes registers directly and checks
 * the levels computed from them. Together they fix both the register file a program sees and the
 * gains the output stage is given.
 */
#include "pc/sound/synth/sb16_mixer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pc/port_bus.h"

namespace pc {
namespace {

// The chip as the program sees it: on a port bus at a non-default base.
class MixerOnBus : public ::testing::Test {
 protected:
  static constexpr uint16_t kBase = 0x240;
  // Two ports are mapped, index and data, so the port just below them stays unclaimed and reads
  // 0xFF.
  void SetUp() override { bus.Map(kBase + Sb16Mixer::kIndexOffset, 2, mixer); }
  // The index has to go out first: the data port acts on whichever register was selected last.
  uint8_t ReadReg(uint8_t index) {
    bus.Out(kBase + 4, index);
    return bus.In(kBase + 5);
  }
  void WriteReg(uint8_t index, uint8_t value) {
    bus.Out(kBase + 4, index);
    bus.Out(kBase + 5, value);
  }
  Sb16Mixer mixer{kBase};
  PortBus bus;
};

TEST_F(MixerOnBus, PowerOnValuesAreTheChipsResetValues) {
  struct Case {
    uint8_t index;
    uint8_t value;
  };
  // The values agree with each other: 0xC0 is level 24 in the top five bits, and half of that is
  // 12, the nibble 0xC seen twice in the 0xCC of the old registers.
  const Case cases[] = {{0x30, 0xC0}, {0x31, 0xC0}, {0x32, 0xC0}, {0x33, 0xC0}, {0x34, 0xC0},
                        {0x35, 0xC0}, {0x36, 0x00}, {0x37, 0x00}, {0x38, 0x00}, {0x39, 0x00},
                        {0x3A, 0x00}, {0x41, 0x00}, {0x42, 0x00}, {0x44, 0x80}, {0x45, 0x80},
                        {0x46, 0x80}, {0x47, 0x80}, {0x22, 0xCC}, {0x26, 0xCC}, {0x28, 0x00}};
  for (const Case& c : cases) EXPECT_EQ(ReadReg(c.index), c.value) << std::hex << int(c.index);
}

TEST_F(MixerOnBus, RegistersKeepOnlyTheirValueBits) {
  struct Case {
    uint8_t index;
    uint8_t written;
    uint8_t read;
  };
  // Volumes keep the top five bits (0x9F reads back as 0x98), the gains at 0x41 and 0x42 the top
  // two (0x7F as 0x40), tone controls the top four (0x3C as 0x30).
  const Case cases[] = {
      {0x30, 0xFF, 0xF8}, {0x35, 0x9F, 0x98}, {0x3A, 0x0F, 0x08}, {0x41, 0xFF, 0xC0},
      {0x42, 0x7F, 0x40}, {0x44, 0xFF, 0xF0}, {0x47, 0x3C, 0x30},
  };
  for (const Case& c : cases) {
    WriteReg(c.index, c.written);
    EXPECT_EQ(ReadReg(c.index), c.read) << std::hex << int(c.index);
  }
  // No mixer answers below the index port.
  EXPECT_EQ(bus.In(kBase + 3), 0xFF);
}

TEST_F(MixerOnBus, LegacyRegistersAreViewsOfTheStereoPairs) {
  struct Case {
    uint8_t legacy;
    uint8_t left;
  };
  const Case cases[] = {{0x22, 0x30}, {0x26, 0x34}, {0x28, 0x36}, {0x2E, 0x38}, {0x04, 0x32}};
  for (const Case& c : cases) {
    // A nibble n per side becomes the 5-bit value 2n + 1.
    WriteReg(c.legacy, 0xA3);
    // The high nibble is the left side: 0xA gives 21, stored as 0xA8, and the low nibble 0x3 gives
    // 7, stored as 0x38.
    EXPECT_EQ(ReadReg(c.left), (2 * 0xA + 1) << 3) << std::hex << int(c.legacy);
    EXPECT_EQ(ReadReg(c.left + 1), (2 * 0x3 + 1) << 3) << std::hex << int(c.legacy);
    // And the new registers show through the old one.
    WriteReg(c.left, 0xF8);
    WriteReg(c.left + 1, 0x10);
    // Going back drops the lowest of the five bits: 0xF8 is 31 and shows as 0xF, 0x10 is 2 and
    // shows as 0x1.
    EXPECT_EQ(ReadReg(c.legacy), 0xF1) << std::hex << int(c.legacy);
  }
}

TEST_F(MixerOnBus, RegisterZeroResetsEverything) {
  WriteReg(0x34, 0xF8);
  WriteReg(0x44, 0xF0);
  WriteReg(0x41, 0xC0);
  WriteReg(0x00, 0x00);
  EXPECT_EQ(ReadReg(0x34), 0xC0);
  EXPECT_EQ(ReadReg(0x44), 0x80);
  EXPECT_EQ(ReadReg(0x41), 0x00);
  EXPECT_EQ(mixer.Levels(), MixerLevels{});
}

TEST_F(MixerOnBus, RecordsEveryDataWriteInOrder) {
  // Taking the writes empties the log, so the test starts from a known state.
  mixer.TakeWrites();
  WriteReg(0x30, 0x98);
  WriteReg(0x31, 0x99);
  bus.Out(kBase + 4, 0x44);  // selecting alone is no write
  WriteReg(0x00, 0x00);
  // Data is logged as written, 0x99 with its low bits included, and a reset is logged like any
  // other write without wiping the entries before it.
  std::vector<MixerWrite> expected = {{0x30, 0x98}, {0x31, 0x99}, {0x00, 0x00}};
  EXPECT_EQ(mixer.TakeWrites(), expected);
  EXPECT_TRUE(mixer.Writes().empty());
}

TEST(Sb16MixerLevels, VolumesGainAndToneMapToDecibels) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, uint8_t>> writes;
    double leftDb, rightDb;
    int trebleLeftDb, bassRightDb;
  };
  // Volume moves 2 dB a step around level 24: 0xF8 is level 31, so +14, and 0x98 is level 19, so
  // -10. Gain adds 6 dB a step, and "everything up" sums 14 + 14 + 6 = 34. Tone moves 2 dB a step
  // around 8, but 0x00, eight steps down, gives -14 and not -16.
  const Case cases[] = {
      {"reset", {}, 0, 0, 0, 0},
      {"MIDI full left", {{0x34, 0xF8}}, 14, 0, 0, 0},
      {"master down 5 steps", {{0x30, 0x98}, {0x31, 0x98}}, -10, -10, 0, 0},
      {"gain 8x right", {{0x42, 0xC0}}, 0, 18, 0, 0},
      {"everything up", {{0x34, 0xF8}, {0x30, 0xF8}, {0x41, 0x40}}, 34, 0, 0, 0},
      {"tone extremes", {{0x44, 0xF0}, {0x47, 0x00}}, 0, 0, 14, -14},
      {"tone one step", {{0x44, 0x90}, {0x47, 0x70}}, 0, 0, 2, -2},
  };
  for (const Case& c : cases) {
    Sb16Mixer mixer;
    for (auto [index, value] : c.writes) mixer.Write(index, value);
    MixerLevels levels = mixer.Levels();
    // The tolerance is tight enough to tell 18 dB from a plain factor of 8, which is 18.06 dB.
    EXPECT_NEAR(20 * std::log10(levels.gain[0]), c.leftDb, 1e-4) << c.what;
    EXPECT_NEAR(20 * std::log10(levels.gain[1]), c.rightDb, 1e-4) << c.what;
    EXPECT_EQ(levels.trebleDb[0], c.trebleLeftDb) << c.what;
    EXPECT_EQ(levels.bassDb[1], c.bassRightDb) << c.what;
  }
}

}  // namespace
}  // namespace pc
