#include "setup/devices.h"

#include <array>

namespace setup {

const char kDeviceMenu[] =
    " Sound Blaster AWE32 \0"
    "  Gravis Ultrasound\0"
    "     Roland MT32\0"
    "  MPU401 compatible\0"
    "\xFF";

namespace {

// The texts as stored, with the default digit 3 in every port option: the chosen digit goes
// into each of them before the chosen device's text is written.
std::array<std::string, kDeviceCount> StoredTexts() {
  return {
      "@INTRO\r\n@NOTEWR\r\n",
      "@INTRO\r\n@MEGAEM\r\n@EMUSET\r\n@NOTEWR /MIDI330 /GM\r\n",
      "@INTRO\r\n@NOTEWR /MIDI330 /MT32\r\n",
      "@INTRO\r\n@NOTEWR /MIDI330 /GM\r\n",
  };
}

constexpr const char* kPortOption = "/MIDI3";

}  // namespace

std::string BatchText(Device device, uint8_t addressDigit) {
  std::string text = StoredTexts()[size_t(device)];
  for (size_t at = text.find(kPortOption); at != std::string::npos;
       at = text.find(kPortOption, at + 1)) {
    text[at + std::char_traits<char>::length(kPortOption)] = char('0' + addressDigit % 10);
  }
  return text;
}

}  // namespace setup
