// The stream check runs over every test's output; these cases make sure it can fail.
#include "midi_stream.h"

#include <gtest/gtest.h>

namespace player::testing {
namespace {

TEST(StreamCheck, FindsEachKindOfFault) {
  struct Case {
    std::vector<uint8_t> stream;
    bool sound;
  };
  const Case cases[] = {
      {{0x90, 0x3C, 0x68, 0xC0, 0x05, 0xE1, 0x00, 0x40}, true},
      {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x04, 0x0B, 0xF7}, true},
      {{0x90, 0x3C, 0x68, 0x3E, 0x68}, false},        // running status
      {{0x90, 0x3C, 0x80}, false},                    // data byte of 0x80 or more
      {{0x90, 0x3C, 0xB0, 0x07, 0x60, 0x68}, false},  // message split by another
      {{0xF0, 0x41, 0x90, 0x3C, 0x68, 0xF7}, false},  // system exclusive split
      {{0x90, 0x3C}, false},                          // incomplete
      {{0x3C}, false},                                // data without any status
      {{0xC0, 0x05, 0x06}, false},                    // program change with two data bytes
      {{0xE0, 0x00, 0xB0, 0x07, 0x60}, false},        // pitch bend with one
      {{0x80, 0x3C, 0x7F, 0xB0, 0x5B, 0x28}, true},
      {{0xA0, 0x3C, 0x40}, false},  // key pressure: never sent
      {{0xD0, 0x40}, false},        // channel pressure: never sent
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckStream(c.stream).empty(), c.sound) << ::testing::PrintToString(c.stream);
  }
}

}  // namespace
}  // namespace player::testing
