/*
 * Checks how ParseCommandLine turns a DOS command tail into a MIDI mode. Tail builds the byte
 * layout, and the parameterized test feeds it one OptionCase at a time and compares either the
 * malformed flag alone or the whole mode. The last test builds its bytes by hand, because it needs
 * data behind the counted text.
 */
#include "editor/session/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editor {
namespace {

// The tail as DOS lays it out: length byte, text, carriage return.
std::vector<uint8_t> Tail(const std::string& text) {
  // The count covers the text alone, not the carriage return: " /x" becomes 3, ' ', '/', 'x',
  // 0x0D. It is one byte, so a case's text must stay below 256 characters.
  std::vector<uint8_t> tail{uint8_t(text.size())};
  tail.insert(tail.end(), text.begin(), text.end());
  tail.push_back(0x0D);
  return tail;
}

// The fields after malformed matter when it is false; rows that expect a malformed tail carry
// fillers there.
struct OptionCase {
  const char* tail;
  bool malformed;
  uint8_t useMpu;
  uint16_t mpuPort;
  song::InstrumentSet set;
  uint16_t gmMode;
  uint16_t highestInstrument;
};

class ParseCommandLineTest : public testing::TestWithParam<OptionCase> {};

TEST_P(ParseCommandLineTest, SetsTheMidiMode) {
  const OptionCase& c = GetParam();
  std::vector<uint8_t> tail = Tail(c.tail);
  CommandLineResult result = ParseCommandLine(tail.data());
  ASSERT_EQ(result.malformed, c.malformed) << c.tail;
  // A rejected tail ends the case here, so nothing is promised about the mode it leaves.
  if (c.malformed) return;
  EXPECT_EQ(result.mode.useMpu, c.useMpu) << c.tail;
  EXPECT_EQ(result.mode.mpuPort, c.mpuPort) << c.tail;
  EXPECT_EQ(result.mode.instrumentSet, c.set) << c.tail;
  EXPECT_EQ(result.mode.gmMode, c.gmMode) << c.tail;
  EXPECT_EQ(result.mode.highestInstrument, c.highestInstrument) << c.tail;
}

using song::InstrumentSet;
// These rows also fix how options combine. With two ports the first one wins: " /MIDI320 /midi330"
// gives 0x320. /mt32 switches the MPU on and sets gmMode even without /gm, whereas /GM alone
// leaves useMpu at 0.
INSTANTIATE_TEST_SUITE_P(
    Options, ParseCommandLineTest,
    testing::Values(OptionCase{"", false, 0, 0x330, InstrumentSet::GS, 0, 188},
                    OptionCase{" /midi33", true, 0, 0, InstrumentSet::GS, 0, 0},
                    OptionCase{" /MIDI3", true, 0, 0, InstrumentSet::GS, 0, 0},
                    OptionCase{" /MIDI35x", true, 0, 0, InstrumentSet::GS, 0, 0},
                    OptionCase{" /MIDI320 /midi330", false, 1, 0x320, InstrumentSet::GS, 0, 188},
                    OptionCase{" /midi300", false, 1, 0x300, InstrumentSet::GS, 0, 188},
                    OptionCase{" /gm /mt32", false, 1, 0x330, InstrumentSet::MT32, 1, 127},
                    OptionCase{" /GM", false, 0, 0x330, InstrumentSet::GM, 1, 127},
                    OptionCase{" /x", false, 1, 0x330, InstrumentSet::GS, 0, 188},
                    // Mixed case is not an option; options run together with other text are.
                    OptionCase{" /Gm /Mt32 /mIDI330", false, 0, 0x330, InstrumentSet::GS, 0, 188},
                    OptionCase{" foo/MIDI390/GMbar", false, 1, 0x390, InstrumentSet::GM, 1, 127},
                    OptionCase{" /MIDI330 /MT32", false, 1, 0x330, InstrumentSet::MT32, 1, 127}));

TEST(ParseCommandLine, LooksOnlyWithinTheTailsLength) {
  // Bytes behind the length are not part of the tail, even when they spell an option.
  std::vector<uint8_t> tail{3, ' ', '/', 'x', 0x0D, '/', 'M', 'T', '3', '2'};
  // The count of 3 ends the tail after " /x". A parser that read on past the carriage return would
  // find /MT32 and report that set instead of GS.
  CommandLineResult result = ParseCommandLine(tail.data());
  EXPECT_EQ(result.mode.instrumentSet, song::InstrumentSet::GS);
  EXPECT_EQ(result.mode.useMpu, 1);
}

}  // namespace
}  // namespace editor
