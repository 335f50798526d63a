#include "editor/session/command_line.h"

#include <cstring>
#include <initializer_list>

namespace editor {

namespace {

// The offset of the first occurrence of `option` in the tail's text, or -1. Options are found
// anywhere, also inside or run together with other text.
int Find(const uint8_t* text, int length, const char* option) {
  int size = int(std::strlen(option));
  for (int i = 0; i + size <= length; ++i) {
    if (std::memcmp(text + i, option, size) == 0) return i;
  }
  return -1;
}

}  // namespace

CommandLineResult ParseCommandLine(const uint8_t* tail) {
  CommandLineResult result;
  song::MidiMode& mode = result.mode;
  int length = tail[0];
  const uint8_t* text = tail + 1;
  if (length > 0) {
    // Each form is searched over the whole tail in this order, so a later hit overrides an
    // earlier one: "/MIDI3" wins over "/midi3", "/mt32" over "/gm".
    for (const char* option : {"/midi3", "/MIDI3"}) {
      int at = Find(text, length, option);
      if (at < 0) continue;
      int digit = at + 6;
      // The byte after the tail's text is the carriage return that ends it.
      uint8_t d = digit < length ? text[digit] : 0x0D;
      uint8_t zero = digit + 1 < length ? text[digit + 1] : 0x0D;
      if (digit >= length || zero != '0') {
        result.malformed = true;
        return result;
      }
      mode.mpuPort = uint16_t(0x300 + 0x10 * (d & 0x0F));
      mode.useMpu = 1;
    }
    for (const char* option : {"/gm", "/GM"}) {
      if (Find(text, length, option) >= 0) {
        mode.instrumentSet = song::InstrumentSet::GM;
        mode.gmMode = 1;
      }
    }
    for (const char* option : {"/mt32", "/MT32"}) {
      if (Find(text, length, option) >= 0) {
        mode.instrumentSet = song::InstrumentSet::MT32;
        mode.gmMode = 1;
        mode.useMpu = 1;
      }
    }
    for (const char* option : {"/x", "/X"}) {
      if (Find(text, length, option) >= 0) mode.useMpu = 1;
    }
  }
  mode.highestInstrument = mode.instrumentSet == song::InstrumentSet::GS ? 188 : 127;
  return result;
}

}  // namespace editor
