#include "song/file_check.h"

#include <cstring>

#include "song/pattern_codec.h"

namespace song {
namespace {

constexpr int kEffectTypes = 8;  // GS reverb and chorus macros 0..7

// Only the entries up to the first Stop or Go-to are ever played or shown; behind it a fresh
// song holds zeros whatever its pattern count, so those bytes are kept as they are.
bool OrderListFits(const SongHeader& header) {
  for (int i = 0; i < kOrderEntries; ++i) {
    uint8_t entry = header.orderEntry(i);
    if (entry == kOrderStop || entry == kOrderGoTo) return true;
    if (entry >= header.patternCount()) return false;
  }
  return true;
}

}  // namespace

std::string_view FileProblemText(FileProblem problem) {
  switch (problem) {
    case FileProblem::None:
      return "";
    case FileProblem::NotSoundtrack:
      return " Not a soundtrack file!";
    case FileProblem::TooManyPatterns:
      return " Too many patterns in soundtrack file!";
    case FileProblem::TooLarge:
      return " Soundtrack file is too large!";
    case FileProblem::Truncated:
    case FileProblem::BadOrderEntry:
    case FileProblem::BadEffectType:
      break;
  }
  return " Soundtrack file is damaged!";
}

FileProblem CheckSoundtrackHeader(const SongHeader& header) {
  if (std::memcmp(header.bytes.data() + header::kMagic, kMagicText.data(), header::kMagicSize) !=
      0) {
    return FileProblem::NotSoundtrack;
  }
  if (header.patternCount() > kPatterns) return FileProblem::TooManyPatterns;
  if (header.reverbType() >= kEffectTypes || header.chorusType() >= kEffectTypes) {
    return FileProblem::BadEffectType;
  }
  if (!OrderListFits(header)) return FileProblem::BadOrderEntry;
  return FileProblem::None;
}

FileScan ScanSoundtrackFile(std::span<const uint8_t> file) {
  FileScan scan;
  if (file.size() > kMaxLoadedFileBytes) {
    scan.problem = FileProblem::TooLarge;
    return scan;
  }
  if (file.size() < size_t(header::kMagicSize) ||
      std::memcmp(file.data() + header::kMagic, kMagicText.data(), header::kMagicSize) != 0) {
    scan.problem = FileProblem::NotSoundtrack;
    return scan;
  }
  if (file.size() < size_t(header::kSize)) {
    scan.problem = FileProblem::Truncated;
    return scan;
  }
  // A copy, so that the named accessors do the reading (the file span may be unaligned).
  SongHeader header;
  std::memcpy(header.Data(), file.data(), header::kSize);
  scan.problem = CheckSoundtrackHeader(header);
  if (scan.problem != FileProblem::None) return scan;
  size_t offset = header::kSize;
  for (int p = 0; p < header.patternCount(); ++p) {
    scan.patternOffset[p] = offset;
    PatternExpansion code = MeasurePattern(file.subspan(offset));
    if (!code.complete) {
      scan.problem = FileProblem::Truncated;
      return scan;
    }
    offset += code.codeBytes;
  }
  scan.patternCount = header.patternCount();
  return scan;
}

}  // namespace song
