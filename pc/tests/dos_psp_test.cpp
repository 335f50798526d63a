// The program segment prefix: the command tail and the environment as a DOS program reads them.
#include "pc/dos_psp.h"

#include <gtest/gtest.h>

#include "pc/tests/test_support.h"

namespace pc::test {
namespace {

std::string TailOf(const Machine& machine) {
  const uint8_t* psp = machine.memory.At(machine.dos.PspSegment());
  return std::string(reinterpret_cast<const char*>(psp + kPspTail), psp[kPspTailLength]);
}

// The environment strings up to the first double zero byte, as the program searches them.
std::vector<std::string> EnvironmentOf(const Machine& machine, std::string* programPath) {
  const uint8_t* psp = machine.memory.At(machine.dos.PspSegment());
  Segment segment = Segment(psp[kPspEnvironment] | psp[kPspEnvironment + 1] << 8);
  const char* block = reinterpret_cast<const char*>(machine.memory.At(segment));
  std::vector<std::string> strings;
  size_t at = 0;
  while (block[at] != 0) {
    strings.emplace_back(block + at);
    at += strings.back().size() + 1;
  }
  EXPECT_EQ(block[at + 1], 1);  // the count word that precedes the program's path
  EXPECT_EQ(block[at + 2], 0);
  *programPath = block + at + 3;
  return strings;
}

TEST(DosPspTest, CommandTailIsTheArgumentsBehindOneBlankEndedByCr) {
  struct Case {
    std::vector<std::string> arguments;
    std::string tail;
  } cases[] = {
      {{}, ""},
      {{"/MIDI330", "/GM"}, " /MIDI330 /GM"},
      {{"/x"}, " /x"},
      {{std::string(200, 'a')}, " " + std::string(125, 'a')},  // at most 126 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    MachineConfig config = ConfigFor(".");
    config.dos.arguments = c.arguments;
    Machine machine(config);
    EXPECT_EQ(TailOf(machine), c.tail);
    const uint8_t* psp = machine.memory.At(machine.dos.PspSegment());
    EXPECT_EQ(psp[kPspTail + c.tail.size()], '\r');
  }
}

TEST(DosPspTest, EnvironmentBlockHoldsTheHostVariablesInOrder) {
  MachineConfig config = ConfigFor(".");
  config.dos.environment = {"SOUND=C:\\SB16", "BLASTER=A220 I5 D1 H5 P330 T6", "not a variable",
                            "EMPTY="};
  Machine machine(config);
  std::string programPath;
  std::vector<std::string> expected = {"SOUND=C:\\SB16", "BLASTER=A220 I5 D1 H5 P330 T6", "EMPTY="};
  EXPECT_EQ(EnvironmentOf(machine, &programPath), expected);
  EXPECT_EQ(programPath, config.dos.programPath);
}

TEST(DosPspTest, HugeHostEnvironmentStaysWithinItsBlockBelowThePsp) {
  MachineConfig config = ConfigFor(".");
  for (int i = 0; i < 200; ++i) {
    config.dos.environment.push_back("V" + std::to_string(i) + "=" + std::string(300, 'x'));
  }
  config.dos.environment.push_back("SOUND=C:\\SB16");  // short enough to fit after the rest
  Machine machine(config);
  std::string programPath;
  std::vector<std::string> strings = EnvironmentOf(machine, &programPath);
  size_t bytes = 0;
  for (const std::string& s : strings) bytes += s.size() + 1;
  EXPECT_LT(bytes, 32768u);
  EXPECT_GT(strings.size(), 50u);
  EXPECT_EQ(strings.back(), "SOUND=C:\\SB16");
  const std::string value(300, 'x');
  for (const std::string& s : strings) {
    EXPECT_TRUE(s == "SOUND=C:\\SB16" || s.substr(s.find('=') + 1) == value) << s;  // whole
  }
  EXPECT_EQ(programPath, config.dos.programPath);
  // The block ends below the PSP: the tail is intact.
  const uint8_t* psp = machine.memory.At(machine.dos.PspSegment());
  EXPECT_EQ(psp[kPspTail], '\r');
}

}  // namespace
}  // namespace pc::test
