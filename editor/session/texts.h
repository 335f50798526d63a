// Texts the editor prints through DOS at start-up and at the end ("$"-terminated, CR LF).
#pragma once

namespace editor::texts {

inline constexpr const char* kWhat = "WHAT???\r\n$";
inline constexpr const char* kAwe32NotInstalled =
    "Your AWE32 isn't properly installed to the hard disk!!!\n\r"
    "To run Notewright get the installation disks and go on...\n\r\r$";
inline constexpr const char* kWelcome =
    "Welcome to Amber Quarry's Notewright!\r\n"
    "Please wait while installing Midi emulation...\r\r\n$";
inline constexpr const char* kInitializingMpu = "Initializing MPU401 Uart interface...\r\n$";
inline constexpr const char* kMpuFailed = "Error while initializing MPU401!\r\n$";
inline constexpr const char* kFarewell = "Amber Quarry sends kisses...\n\r$";

// Inside the window while the card's utility runs: an empty line, then the message.
inline constexpr const char* kDownloadingSamples = "\r     Downloading Samples...";
inline constexpr const char* kUtilityTail = " /EM:GS /R:0 /C:0";

inline constexpr const char* kTitleAwe32 = " Sound Blaster AWE32 Notewright V1";
inline constexpr const char* kTitleMpu = " Roland MPU401 Notewright V1";
// Columns 58 to 78 of the title bar.
inline constexpr const char* kMakersNotice = "(c) Amber Quarry 2026";

}  // namespace editor::texts
