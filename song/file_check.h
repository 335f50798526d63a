// Checking a whole soundtrack file held in memory before anything of it is taken over: the
// loader, the fuzzer and the tests all go through here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "song/song_header.h"

namespace song {

enum class FileProblem {
  None,
  NotSoundtrack,    // shorter than the magic, or a different magic
  Truncated,        // ends inside the header or inside a pattern's code
  TooManyPatterns,  // patternCount above 64
  BadOrderEntry,    // a played order entry names a pattern the file does not hold
  BadEffectType,    // reverb or chorus type outside the eight GS macros
  TooLarge,         // longer than kMaxLoadedFileBytes
};

// The message box text for a refused file, in the style of the DOS error texts.
std::string_view FileProblemText(FileProblem problem);

struct FileScan {
  FileProblem problem = FileProblem::None;
  int patternCount = 0;
  // Where each pattern's code starts in the file (valid below patternCount).
  std::array<size_t, kPatterns> patternOffset{};
};

// The header's own rules (magic, pattern count, effect types, order list), for a header that
// is built in memory rather than read from a file (the journal's recovery).
FileProblem CheckSoundtrackHeader(const SongHeader& header);

// Walks the header and every pattern's code; bytes after the last pattern are ignored, up to
// kMaxLoadedFileBytes in all.
FileScan ScanSoundtrackFile(std::span<const uint8_t> file);

}  // namespace song
