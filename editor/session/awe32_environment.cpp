/*
 * Finds the SOUND and BLASTER variables in the program's DOS environment and turns them into two
 * port addresses and the path of the card's utility. The checks run in order, and the first one
 * that fails returns the defaults with `ok` still false.
 */
#include "editor/session/awe32_environment.h"

#include <cstring>
#include <optional>
#include <string_view>

namespace editor {

namespace {

// The environment block ends at the first double zero within its first 8000 bytes.
constexpr int kEnvironmentSearchLimit = 8000;

std::optional<std::string> Lookup(const pc::Memory& memory, pc::Segment block,
                                  std::string_view name) {
  const uint8_t* bytes = memory.At(block);
  // Stops on the zero that ends the last string, or at 7999 when no double zero is found, so
  // nothing past the limit is read.
  int end = 0;
  while (end + 1 < kEnvironmentSearchLimit && !(bytes[end] == 0 && bytes[end + 1] == 0)) ++end;
  int at = 0;
  while (at < end + 1) {
    int stringEnd = at;
    while (stringEnd <= end && bytes[stringEnd] != 0) ++stringEnd;
    std::string_view entry(reinterpret_cast<const char*>(bytes + at), size_t(stringEnd - at));
    // The "=" must follow the name directly, so a longer name that merely begins with this one
    // doesn't match.
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
        entry[name.size()] == '=') {
      return std::string(entry.substr(name.size() + 1));
    }
    at = stringEnd + 1;
  }
  return std::nullopt;
}

// The first `letter` in the value must be followed by `digit`; the character after it gives the
// middle hex digit of the address.
std::optional<uint16_t> Field(const std::string& value, char letter, char digit, uint16_t base) {
  size_t at = value.find(letter);
  if (at == std::string::npos || at + 1 >= value.size() || value[at + 1] != digit)
    return std::nullopt;
  uint8_t d = at + 2 < value.size() ? uint8_t(value[at + 2]) : 0;
  // The low four bits of a digit character are its value: "P330" gives 0x300 + 0x10 * 3 = 0x330.
  // The last digit isn't looked at, and a missing middle digit leaves the base.
  return uint16_t(base + 0x10 * (d & 0x0F));
}

}  // namespace

Awe32Environment CheckAwe32Environment(const pc::Memory& memory, pc::Segment psp) {
  Awe32Environment result;
  pc::Segment block = memory.Read16(pc::Linear(psp, 0x2C));
  std::optional<std::string> sound = Lookup(memory, block, "SOUND");
  if (!sound) return result;
  std::optional<std::string> blaster = Lookup(memory, block, "BLASTER");
  if (!blaster) return result;
  std::optional<uint16_t> mpu = Field(*blaster, 'P', '3', 0x300);
  if (!mpu) return result;
  std::optional<uint16_t> mixer = Field(*blaster, 'A', '2', 0x200);
  if (!mixer) return result;
  result.ok = true;
  result.mpuPort = *mpu;
  result.mixerBase = *mixer;
  result.utilityPath = sound->substr(0, 64) + "\\AWEUTIL.COM";
  return result;
}

}  // namespace editor
