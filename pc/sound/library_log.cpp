/*
 * Catches what ALSA, JACK and FluidSynth log and keeps the last stored line of each in a fixed
 * buffer for error texts to quote. The hooks write into the library's slot and readers copy out of
 * it, both holding the same busy flag. A writer that finds the flag taken gives up, while a reader
 * spins.
 */
#include "pc/sound/library_log.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace pc {
namespace {

constexpr size_t kMessageBytes = 240;
// Indexed by HostLibrary, as the slots are, so the order must follow the enumerators.
constexpr std::array<const char*, 3> kLibraryNames = {"ALSA", "JACK", "FluidSynth"};

// One slot per library, written by whichever thread the library logs from.
struct Slot {
  std::atomic_flag busy = ATOMIC_FLAG_INIT;
  std::array<char, kMessageBytes> text{};
};
std::array<Slot, kLibraryNames.size()> slots;

// Library lines end in a newline of their own; ours add it.
void TrimLineEnd(char* text) {
  // Strips the whole run of trailing breaks, so "text\r\n" becomes "text"; the end > text test
  // keeps an empty line from being read before its start.
  for (char* end = text + std::strlen(text); end > text && (end[-1] == '\n' || end[-1] == '\r');)
    *--end = 0;
}

void Store(HostLibrary library, const char* format, va_list arguments) {
  Slot& slot = slots[size_t(library)];
  if (slot.busy.test_and_set(std::memory_order_acquire)) return;  // never wait
  // Longer messages are cut to 239 characters plus the terminator.
  std::vsnprintf(slot.text.data(), slot.text.size(), format, arguments);
  TrimLineEnd(slot.text.data());
  slot.busy.clear(std::memory_order_release);
}

void StoreText(HostLibrary library, const char* text) {
  Slot& slot = slots[size_t(library)];
  if (slot.busy.test_and_set(std::memory_order_acquire)) return;
  // The "%s" keeps percent signs in the message from being read as conversions.
  std::snprintf(slot.text.data(), slot.text.size(), "%s", text ? text : "");
  TrimLineEnd(slot.text.data());
  slot.busy.clear(std::memory_order_release);
}

extern "C" void OnAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/,
                              int /*error*/, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Store(HostLibrary::Alsa, format, arguments);
  va_end(arguments);
}

extern "C" void OnJackError(const char* message) {
  StoreText(HostLibrary::Jack, message);
}

// libjack's information lines ("jackdmp 1.9.21", "Cannot connect to server socket") are
// dropped: the failure they lead to is reported by the caller.
extern "C" void OnJackInfo(const char*) {}

extern "C" void OnFluidMessage(int level, const char* message, void*) {
  // FluidSynth numbers its levels from panic upward, so panics, errors and warnings are kept, info
  // and debug dropped.
  if (level <= FLUID_WARN) StoreText(HostLibrary::FluidSynth, message);
}

}  // namespace

void QuietenHostLibraries() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    snd_lib_error_set_handler(&OnAlsaMessage);
    jack_set_error_function(&OnJackError);
    jack_set_info_function(&OnJackInfo);
    // The levels that the hook drops are hooked too, or FluidSynth's default logger would print
    // them.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, &OnFluidMessage, nullptr);
    }
  });
}

std::string LastLibraryMessage(HostLibrary library) {
  Slot& slot = slots[size_t(library)];
  while (slot.busy.test_and_set(std::memory_order_acquire)) {
  }
  // The copy must be made before the flag clears, since a hook may then overwrite the buffer.
  std::string text = slot.text.data();
  slot.busy.clear(std::memory_order_release);
  return text;
}

std::string LibraryDetail(HostLibrary library) {
  std::string text = LastLibraryMessage(library);
  if (text.empty()) return "";
  return std::string(" (") + kLibraryNames[size_t(library)] + ": " + text + ")";
}

}  // namespace pc
