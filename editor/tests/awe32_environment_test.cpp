/*
 * Checks how CheckAwe32Environment reads the SOUND and BLASTER variables from a DOS environment
 * block. LayOut builds the program segment prefix and the block in a fresh memory image, the call
 * under test gets that prefix's segment, and the result is compared with the expected ports or
 * utility path. A table drives the accepted and refused settings; a separate test covers an
 * overlong directory.
 */
#include "editor/session/awe32_environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace editor {
namespace {

constexpr pc::Segment kPsp = 0x0800;
// A segment counts 16-byte units, so the block starts at 0x7000 and the prefix at 0x8000, leaving
// 4096 bytes for the variables.
constexpr pc::Segment kEnvironment = 0x0700;

// A memory image with the program segment prefix pointing at an environment block.
void LayOut(pc::Memory& memory, const std::vector<std::string>& variables) {
  // DOS keeps the segment of the environment block at offset 0x2C of the prefix.
  memory.Write16(pc::Linear(kPsp, 0x2C), kEnvironment);
  uint8_t* block = memory.At(kEnvironment);
  for (const std::string& variable : variables) {
    // The extra byte copies the string's closing zero; the zero written after the loop then ends
    // the whole list.
    std::memcpy(block, variable.c_str(), variable.size() + 1);
    block += variable.size() + 1;
  }
  *block = 0;
}

struct EnvironmentCase {
  std::vector<std::string> variables;
  bool ok;
  uint16_t mpuPort;
  uint16_t mixerBase;
};

class Awe32EnvironmentTest : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(Awe32EnvironmentTest, ReadsSoundAndBlaster) {
  const EnvironmentCase& c = GetParam();
  pc::Memory memory;
  LayOut(memory, c.variables);
  Awe32Environment result = CheckAwe32Environment(memory, kPsp);
  ASSERT_EQ(result.ok, c.ok);
  // Refused rows stop here, so the zero ports in their table entries are never compared.
  if (!c.ok) return;
  EXPECT_EQ(result.mpuPort, c.mpuPort);
  EXPECT_EQ(result.mixerBase, c.mixerBase);
}

// The second row shows that the order of the variables does not matter. The refused rows cover
// P220, a BLASTER without P or without A, and either variable missing.
INSTANTIATE_TEST_SUITE_P(
    Blaster, Awe32EnvironmentTest,
    testing::Values(
        EnvironmentCase{{"SOUND=C:\\SB16", "BLASTER=A220 I5 D1 H5 P330 T6"}, true, 0x330, 0x220},
        EnvironmentCase{{"BLASTER=A240 P300", "PATH=C:\\", "SOUND=C:\\SB16"}, true, 0x300, 0x240},
        EnvironmentCase{{"SOUND=C:\\SB16", "BLASTER=A220 P220"}, false, 0, 0},
        EnvironmentCase{{"SOUND=C:\\SB16", "BLASTER=A220 I5 D1"}, false, 0, 0},
        EnvironmentCase{{"SOUND=C:\\SB16", "BLASTER=P330 I5"}, false, 0, 0},
        EnvironmentCase{{"BLASTER=A220 P330"}, false, 0, 0},
        EnvironmentCase{{"SOUND=C:\\SB16"}, false, 0, 0},
        // A variable whose name only starts like the one looked for does not count.
        EnvironmentCase{{"SOUNDS=x", "BLASTER=A220 P330"}, false, 0, 0}));

TEST(Awe32Environment, CutsSoundToSixtyFourCharacters) {
  pc::Memory memory;
  std::string directory(70, 'D');
  LayOut(memory, {"SOUND=" + directory, "BLASTER=A220 P330"});
  Awe32Environment result = CheckAwe32Environment(memory, kPsp);
  ASSERT_TRUE(result.ok);
  // The cut applies to the directory before the file name is added: 70 characters become 64, and
  // the full path has 76.
  EXPECT_EQ(result.utilityPath, std::string(64, 'D') + "\\AWEUTIL.COM");
}

}  // namespace
}  // namespace editor
