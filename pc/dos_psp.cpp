#include "pc/dos_psp.h"

namespace pc {

std::string BuildCommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments) tail += " " + argument;
  if (tail.size() > size_t(kMaxTailBytes)) tail.resize(kMaxTailBytes);
  return tail;
}

std::vector<uint8_t> BuildEnvironmentBlock(const std::vector<std::string>& environment,
                                           const std::string& programPath, size_t maxBytes) {
  // The end of the strings (one more zero), the word 1 and the path with its zero.
  const size_t trailer = 1 + 2 + programPath.size() + 1;
  std::vector<uint8_t> block;
  for (const std::string& entry : environment) {
    size_t equals = entry.find('=');
    if (equals == 0 || equals == std::string::npos) continue;
    // A host value holding a zero byte cannot exist; one too long for the block is dropped
    // whole rather than cut, so no variable ever reads a truncated value.
    if (block.size() + entry.size() + 1 + trailer > maxBytes) continue;
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(0);
  }
  block.push_back(0);
  block.push_back(1);
  block.push_back(0);
  block.insert(block.end(), programPath.begin(), programPath.end());
  block.push_back(0);
  return block;
}

void WritePsp(Memory& memory, Segment psp, Segment environment, Segment topOfMemory,
              const std::string& tail) {
  uint32_t base = Linear(psp);
  for (uint32_t i = 0; i < 0x100; ++i) memory.Write8(base + i, 0);
  memory.Write8(base, 0xCD);  // INT 20h: a program that returns to offset 0 ends
  memory.Write8(base + 1, 0x20);
  memory.Write16(base + kPspTopOfMemory, topOfMemory);
  memory.Write16(base + kPspEnvironment, environment);
  memory.Write8(base + kPspTailLength, uint8_t(tail.size()));
  for (size_t i = 0; i < tail.size(); ++i) memory.Write8(base + kPspTail + i, uint8_t(tail[i]));
  memory.Write8(base + kPspTail + tail.size(), '\r');
}

std::optional<std::string> EnvironmentValue(const Memory& memory, Segment psp,
                                            std::string_view name) {
  // The strings end at the first double zero; a block never holds more than 32 KB.
  constexpr size_t kSearchLimit = 0x8000;
  const uint8_t* bytes = memory.At(memory.Read16(Linear(psp, kPspEnvironment)));
  size_t at = 0;
  while (at < kSearchLimit && bytes[at] != 0) {
    size_t end = at;
    while (end < kSearchLimit && bytes[end] != 0) ++end;
    std::string_view entry(reinterpret_cast<const char*>(bytes + at), end - at);
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
        entry[name.size()] == '=') {
      return std::string(entry.substr(name.size() + 1));
    }
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace pc
