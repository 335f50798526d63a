/*
 * Turns a failed check into a phrase that names the offending value or place. RefusalDetail lets
 * the scanner say which check failed, then goes through the bytes again to find the spot;
 * IllegalJumpDetail works from the header and the entry where playback gave up.
 */
#include "cli/problem_detail.h"

#include <cstdio>
#include <cstring>

#include "song/file_check.h"
#include "song/pattern_codec.h"

namespace cli {
namespace {

constexpr int kEffectTypes = 8;

std::string Hex2(unsigned value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

// The header's named accessors read a copy (the file's bytes may be unaligned or short).
::song::SongHeader HeaderOf(std::span<const uint8_t> file) {
  ::song::SongHeader header;
  std::memcpy(header.Data(), file.data(), std::min(file.size(), size_t(::song::header::kSize)));
  return header;
}

}  // namespace

std::string RefusalDetail(std::span<const uint8_t> file) {
  using ::song::FileProblem;
  const ::song::FileScan scan = ::song::ScanSoundtrackFile(file);
  if (scan.problem == FileProblem::None) return "";
  if (scan.problem == FileProblem::NotSoundtrack) {
    return "it does not begin with the soundtrack mark " + std::string(::song::kMagicText);
  }
  // Must come before HeaderOf, so that the header fields used below all come from the file.
  if (file.size() < size_t(::song::header::kSize)) {
    return "it ends inside the header, after " + std::to_string(file.size()) + " of " +
           std::to_string(::song::header::kSize) + " bytes";
  }
  const ::song::SongHeader header = HeaderOf(file);
  const int count = header.patternCount();
  switch (scan.problem) {
    case FileProblem::TooManyPatterns:
      return "its header counts " + std::to_string(count) + " patterns, at most " +
             std::to_string(::song::kPatterns) + " can be";
    case FileProblem::BadEffectType:
      // Reverb is looked at first, so when both types are out of range only the reverb type is
      // named.
      return header.reverbType() >= kEffectTypes
                 ? "reverb type " + std::to_string(header.reverbType()) + " (0 to 7)"
                 : "chorus type " + std::to_string(header.chorusType()) + " (0 to 7)";
    case FileProblem::BadOrderEntry:
      for (int i = 0; i < ::song::kOrderEntries; ++i) {
        uint8_t entry = header.orderEntry(i);
        // Entries behind the first Stop or Go-to are not looked at, whatever they hold.
        if (entry == ::song::kOrderStop || entry == ::song::kOrderGoTo) break;
        // Pattern numbers start at 0: with 5 patterns, 04 is the last good one and 05 is reported.
        if (entry >= count) {
          return "structure entry " + Hex2(unsigned(i)) + " names pattern " + Hex2(entry) +
                 ", the file holds " + std::to_string(count);
        }
      }
      break;
    case FileProblem::Truncated: {
      size_t offset = ::song::header::kSize;
      // Patterns lie back to back after the header, so each start is known only by measuring those
      // before it: lengths of 100 and 80 put pattern 2 at kSize + 180.
      for (int p = 0; p < count; ++p) {
        ::song::PatternExpansion code = ::song::MeasurePattern(file.subspan(offset));
        if (!code.complete) {
          return "it ends inside pattern " + std::to_string(p) + " of " + std::to_string(count);
        }
        offset += code.codeBytes;
      }
      break;
    }
    default:
      break;
  }
  return "";
}

std::string IllegalJumpDetail(const ::song::SongHeader& header, uint16_t entry) {
  // Must precede the header read below, which needs an entry inside the table.
  if (entry >= ::song::kOrderEntries) return "playback ran past the structure";
  const uint8_t value = header.orderEntry(entry);
  const std::string at = "entry " + Hex2(entry) + ": ";
  if (value == ::song::kOrderGoTo) {
    const uint8_t target = header.orderTranspose(entry);
    // Only a target behind the entry counts as forward: at entry 02, target 03 does, while 02 or
    // 01 gets the message about going round.
    if (target > entry) return at + "Go to #" + Hex2(target) + " jumps forward";
    return at + "Go-to entries lead round without a row to play";
  }
  if (value >= header.patternCount()) {
    return at + "pattern " + Hex2(value) + " is not in the soundtrack";
  }
  return at + "Go-to entries lead round without a row to play";
}

}  // namespace cli
