// The sound devices the setup offers and the launcher batch file written for each.
#pragma once

#include <cstdint>
#include <string>

namespace setup {

enum class Device : uint8_t { Awe32 = 0, GravisUltrasound = 1, RolandMt32 = 2, Mpu401 = 3 };

inline constexpr int kDeviceCount = 4;
inline constexpr uint8_t kDefaultAddressDigit = 3;
inline constexpr const char* kBatchFileName = "notewrit.bat";

// The pick list's items, in menu order, each ended by a zero byte, the list by 0xFF. The first
// item is the widest: it gives the box its width.
extern const char kDeviceMenu[];

// Only the AWE32 starts the editor in its default mode; the others name an MPU-401 address.
inline bool AsksForAddress(Device device) {
  return device != Device::Awe32;
}

// The batch file for `device`, every line ended by CR LF and nothing after the last: the
// address digit 0 to 9 stands in the middle of the port option (/MIDI3d0).
std::string BatchText(Device device, uint8_t addressDigit);

}  // namespace setup
