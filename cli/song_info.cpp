/*
 * Turns a song header and the outcome of a playback run into the text of a report. DescribeSong
 * builds it from top to bottom: the header's text fields and date, the order list from
 * StructureLines, the effect and instrument wording from the small naming functions, and last a
 * length worked out from the run's interrupt numbers. How that length is worded depends on why the
 * run ended. Nothing is printed here; the functions return strings and share only the two constant
 * name tables.
 */
#include "cli/song_info.h"

#include <array>
#include <cstdio>

#include "pc/cp437.h"

namespace cli {
namespace {

constexpr std::array<const char*, 8> kReverbTypes = {"Room 1", "Room 2", "Room 3", "Hall 1",
                                                     "Hall 2", "Plate",  "Delay",  "Panning Delay"};
constexpr std::array<const char*, 8> kChorusTypes = {
    "Chorus 1",        "Chorus 2", "Chorus 3",    "Chorus 4",
    "Feedback Chorus", "Flanger",  "Short Delay", "Short Delay Feedback"};

// The mask keeps the result at two digits, which with the terminating zero exactly fill the
// buffer.
std::string Hex2(unsigned value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

// A blank-padded field of the header in code page 437, as UTF-8.
std::string Text(const uint8_t* field, int width, bool trim) {
  int length = width;
  // Only trailing blanks go, and a field of nothing but blanks becomes an empty string.
  // StructureLines passes false, so that the pattern names keep their full width and the
  // transposes line up in a column.
  if (trim)
    while (length > 0 && field[length - 1] == ' ') --length;
  std::string out;
  for (int i = 0; i < length; ++i) pc::AppendCp437AsUtf8(field[i], out);
  return out;
}

std::string Seconds(double seconds) {
  char text[48];
  // For 65.25 seconds, minutes is 1 and the rest 5.25, which the zero-padded width of 6 turns into
  // "65.250 s (1:05.250)".
  int minutes = int(seconds / 60);
  std::snprintf(text, sizeof text, "%.3f s (%d:%06.3f)", seconds, minutes,
                seconds - 60.0 * minutes);
  return text;
}

}  // namespace

std::vector<std::string> StructureLines(const ::song::SongHeader& header) {
  std::vector<std::string> lines;
  for (int i = 0; i < ::song::kOrderEntries; ++i) {
    uint8_t entry = header.orderEntry(i);
    uint8_t transpose = header.orderTranspose(i);
    std::string line = Hex2(unsigned(i)) + " ";
    if (entry == ::song::kOrderStop) {
      lines.push_back(line + "Stop!");
      break;
    }
    // In a Go-to entry the transpose byte holds the target entry, so it is shown as a plain hex
    // number without a sign.
    if (entry == ::song::kOrderGoTo) {
      lines.push_back(line + "Go to #" + Hex2(transpose));
      break;
    }
    // A file may name a pattern beyond the 64 names; the view would read past them.
    std::string name = entry < ::song::kPatterns ? Text(header.patternName(entry),
                                                        ::song::header::kPatternNameSize, false)
                                                 : "(no pattern " + Hex2(entry) + ")";
    // The transpose is a sign bit and a magnitude, not two's complement: 0x85 has bit 7 set and 5
    // below it, which gives "-05".
    line += name + " " + ((transpose & 0x80) ? "-" : "+") + Hex2(transpose & 0x7F);
    lines.push_back(line);
  }
  return lines;
}

// The type comes straight from the header and may be any byte, so a value past the table is shown
// as its number instead of being used as an index.
std::string ReverbTypeName(uint8_t type) {
  return type < kReverbTypes.size() ? kReverbTypes[type] : "type " + std::to_string(type);
}

std::string ChorusTypeName(uint8_t type) {
  return type < kChorusTypes.size() ? kChorusTypes[type] : "type " + std::to_string(type);
}

std::string InstrumentSetName(uint16_t set) {
  switch (set) {
    case 0:
      return "GS";
    case 1:
      return "General MIDI";
    case 2:
      return "MT-32";
    default:
      return "unknown (" + std::to_string(set) + ")";
  }
}

// "saved for GS instruments", and how the programs go out when the saved mode is not the one
// the set goes with (gmMode 0 sends GS variation banks, 1 plain program numbers).
std::string SavedFor(uint16_t set, uint16_t gmMode) {
  std::string text = set <= 2 ? "saved for " + InstrumentSetName(set) + " instruments"
                              : "saved for an unknown instrument set (" + std::to_string(set) + ")";
  const bool plainNumbers = gmMode != 0;
  // Set 0 goes with gmMode 0, and sets 1 and 2 with any other value. Set 0 with gmMode 1 compares
  // true with false, so the suffix is added; set 2 with gmMode 1 compares true with true, and
  // nothing is. An unknown set has no expected mode and never gets a suffix.
  if (set <= 2 && plainNumbers != (set != 0)) {
    text += plainNumbers ? ", programs sent as plain General MIDI numbers"
                         : ", programs sent with GS variation banks";
  }
  return text;
}

std::string DescribeSong(const RunSummary& record) {
  const ::song::SongHeader& h = record.header;
  std::string out;
  out += "Title:          " + Text(h.title(), ::song::header::kTitleSize, true) + "\n";
  out += "Composer:       " + Text(h.composer(), ::song::header::kComposerSize, true) + "\n";
  char date[32];
  std::snprintf(date, sizeof date, "%04u-%02u-%02u", h.year(), h.month(), h.day());
  out += std::string("Date:           ") + date + "\n";
  out += "Patterns:       " + std::to_string(h.patternCount()) + "\n";
  out += "Structure:\n";
  for (const std::string& line : StructureLines(h)) out += "  " + line + "\n";
  out += "Reverb:         " + ReverbTypeName(h.reverbType()) + "\n";
  out += "Chorus:         " + ChorusTypeName(h.chorusType()) + "\n";
  out += "Instruments:    " + SavedFor(h.savedInstrumentSet(), h.savedGmMode()) + "\n";

  // The music's length: from its first row, which the player plays one interrupt after its
  // start, to the end; the length of the exported file's track.
  const uint64_t played = record.rows > 0 ? record.endInterrupt - record.firstRowInterrupt : 0;
  const double seconds = double(InterruptTimeNs(played)) / 1e9;
  const std::string rows = std::to_string(record.rows) + (record.rows == 1 ? " row, " : " rows, ");
  switch (record.end) {
    case RunEnd::StopEntry:
      out += "Length:         " + rows + Seconds(seconds) + "\n";
      break;
    case RunEnd::Loops:
      out += "Length:         " + rows + Seconds(seconds) + " to the Go-to entry\n";
      out += "                the song loops\n";
      break;
    case RunEnd::IllegalJump:
      out += "Length:         unknown: playback stops at an illegal jump after " + rows +
             Seconds(seconds) + "\n";
      break;
    // Any other end, such as a time limit or an interruption, cut the run off before the song was
    // over, so what was played is only a lower bound.
    default:
      out += "Length:         more than " + rows + Seconds(seconds) + "\n";
      break;
  }
  return out;
}

}  // namespace cli
