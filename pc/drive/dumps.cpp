/*
 * Turns a text page or a MIDI log into text for the script driver, which writes the returned
 * string out. Nothing is kept between calls. The two page dumps walk the same two-byte cells and
 * differ in the byte they take; the two log dumps differ in what starts a new line.
 */
#include "pc/drive/dumps.h"

#include <cstdio>

#include "pc/cp437.h"
#include "pc/video.h"

namespace pc {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// High digit first and always two digits, so 0x0A gives "0A" and attribute columns stay aligned.
void AppendHex(uint8_t value, std::string& out) {
  out += kHexDigits[value >> 4];
  out += kHexDigits[value & 0x0F];
}

}  // namespace

std::string ScreenDump(const uint8_t* text, int rows) {
  std::string out;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      AppendCp437AsUtf8(text[(row * kTextColumns + column) * 2], out);
    }
    out += '\n';
  }
  return out;
}

std::string AttrsDump(const uint8_t* text, int rows) {
  std::string out;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      AppendHex(text[(row * kTextColumns + column) * 2 + 1], out);
    }
    out += '\n';
  }
  return out;
}

std::string CellDump(const uint8_t* text, int x, int y) {
  // Column 3 of row 2 is at byte (2 * 80 + 3) * 2 = 326. Neither coordinate is checked here; the
  // script parser limits them to 79 and 49.
  const uint8_t* cell = text + (y * kTextColumns + x) * 2;
  std::string out = "cell " + std::to_string(x) + " " + std::to_string(y) + ": ";
  AppendHex(cell[0], out);
  out += ' ';
  AppendHex(cell[1], out);
  out += '\n';
  return out;
}

std::string MidiDump(const std::vector<MidiLogEntry>& entries) {
  if (entries.empty()) return "midi: none\n";
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Only neighbours are compared, so entries must arrive grouped by interrupt. Testing `i == 0`
    // first keeps `i - 1` in range.
    bool startsLine = i == 0 || entries[i].interrupt != entries[i - 1].interrupt;
    if (startsLine) {
      if (i != 0) out += '\n';
      out += std::to_string(entries[i].interrupt) + ":";
    }
    out += ' ';
    AppendHex(entries[i].value, out);
  }
  out += '\n';
  return out;
}

std::string MidiTimesDump(const std::vector<MidiLogEntry>& entries) {
  if (entries.empty()) return "midi: none\n";
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    const MidiLogEntry& entry = entries[i];
    bool startsLine = i == 0 || entry.interrupt != entries[i - 1].interrupt ||
                      entry.timeNs != entries[i - 1].timeNs;
    if (startsLine) {
      if (i != 0) out += '\n';
      char time[48];
      // The padding keeps leading zeros of the fraction: 5007 ns prints as "5.007", not "5.7".
      std::snprintf(time, sizeof time, " @%lld.%03lld:", (long long)(entry.timeNs / 1000),
                    (long long)(entry.timeNs % 1000));
      out += std::to_string(entry.interrupt) + time;
    }
    out += ' ';
    AppendHex(entry.value, out);
  }
  out += '\n';
  return out;
}

}  // namespace pc
