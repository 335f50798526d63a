// The run-length code of one pattern block in a soundtrack file. Pure functions on byte spans:
// the file code wraps them with DOS requests, the fuzzer and the benchmark call them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "song/song_header.h"

namespace song {

inline constexpr uint8_t kRunMarker = 0xEA;
inline constexpr int kLongestRun = 256;
// Worst case: every byte is the marker and costs three bytes.
inline constexpr int kMaxPatternCodeBytes = 3 * pattern::kBlockBytes;
inline constexpr size_t kMaxSoundtrackFileBytes =
    header::kSize + size_t(kPatterns) * kMaxPatternCodeBytes;
// The largest file taken as a soundtrack: the largest the format allows and a little room for
// bytes after the last pattern, which are ignored. The editor's loader and the tools both refuse
// a larger one, so that a huge file is never taken for the soundtrack at its start.
inline constexpr size_t kMaxLoadedFileBytes = kMaxSoundtrackFileBytes + 65536;

// Writes the code of `block` to `code`; returns its length (72 for an untouched pattern).
size_t CompressPattern(std::span<const uint8_t, pattern::kBlockBytes> block,
                       std::span<uint8_t, kMaxPatternCodeBytes> code);

struct PatternExpansion {
  bool complete = false;  // false: the code ended before the block was full
  size_t codeBytes = 0;   // bytes of `code` taken; the next pattern starts there
};

// Fills `block` from the start of `code`. A run that overfills the block is cut at the block's
// end. Never reads past `code`.
PatternExpansion ExpandPattern(std::span<const uint8_t> code,
                               std::span<uint8_t, pattern::kBlockBytes> block);
// The same walk without storing: where the pattern's code ends, and whether it is whole.
PatternExpansion MeasurePattern(std::span<const uint8_t> code);

}  // namespace song
