// The PC's first megabyte: conventional memory, the BIOS data area, video memory.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

using Segment = uint16_t;

inline constexpr uint32_t Linear(Segment segment, uint16_t offset = 0) {
  return (uint32_t(segment) << 4) + offset;
}

// Well-known places in the first megabyte.
inline constexpr Segment kTextSegment = 0xB800;
inline constexpr Segment kGraphicsSegment = 0xA000;
inline constexpr uint32_t kShiftFlagsAddress = 0x417;     // 0040:0017
inline constexpr uint32_t kShiftFlags2Address = 0x418;    // 0040:0018
inline constexpr uint32_t kBiosTickCountAddress = 0x46C;  // 0040:006C, 32 bits

class Memory {
 public:
  // One extra 64 KB so that any segment:offset pair (up to FFFF:FFFF) stays inside.
  static constexpr uint32_t kBytes = 0x110000;

  Memory() : bytes_(kBytes, 0) {}

  uint8_t* At(Segment segment, uint16_t offset = 0) {
    return bytes_.data() + pc::Linear(segment, offset);
  }
  const uint8_t* At(Segment segment, uint16_t offset = 0) const {
    return bytes_.data() + pc::Linear(segment, offset);
  }
  uint8_t* AtLinear(uint32_t address) { return bytes_.data() + (address % kBytes); }

  uint8_t Read8(uint32_t address) const { return bytes_[address % kBytes]; }
  void Write8(uint32_t address, uint8_t value) { bytes_[address % kBytes] = value; }
  uint16_t Read16(uint32_t address) const {
    return uint16_t(Read8(address) | (Read8(address + 1) << 8));
  }
  void Write16(uint32_t address, uint16_t value) {
    Write8(address, uint8_t(value));
    Write8(address + 1, uint8_t(value >> 8));
  }
  uint32_t Read32(uint32_t address) const {
    return Read16(address) | (uint32_t(Read16(address + 2)) << 16);
  }
  void Write32(uint32_t address, uint32_t value) {
    Write16(address, uint16_t(value));
    Write16(address + 2, uint16_t(value >> 16));
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace pc
