// The program segment prefix and the environment block, as DOS builds them for a new program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/memory.h"

namespace pc {

// PSP offsets the program reads.
inline constexpr uint16_t kPspTopOfMemory = 0x02;
inline constexpr uint16_t kPspEnvironment = 0x2C;
inline constexpr uint16_t kPspTailLength = 0x80;
inline constexpr uint16_t kPspTail = 0x81;
inline constexpr int kMaxTailBytes = 126;  // the tail, its length byte and its CR fill 128 bytes

// " arg1 arg2": the host arguments behind one leading blank, cut to 126 bytes; empty without
// arguments.
std::string BuildCommandTail(const std::vector<std::string>& arguments);

// NAME=value\0 ... \0, then the word 1 and the program's path: the strings that fit in
// `maxBytes` with their trailer, in the given order; entries without "=" are left out.
std::vector<uint8_t> BuildEnvironmentBlock(const std::vector<std::string>& environment,
                                           const std::string& programPath, size_t maxBytes);

// The value of `name` in the environment block that the PSP at `psp` names (names match
// exactly, as DOS compares them); nothing when the block does not hold it.
std::optional<std::string> EnvironmentValue(const Memory& memory, Segment psp,
                                            std::string_view name);

// Writes the PSP at `psp`: INT 20h, the top of memory, the environment segment, the tail.
void WritePsp(Memory& memory, Segment psp, Segment environment, Segment topOfMemory,
              const std::string& tail);

}  // namespace pc
