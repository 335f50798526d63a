#include "song/pattern_codec.h"

#include <algorithm>
#include <cstring>

namespace song {

size_t CompressPattern(std::span<const uint8_t, pattern::kBlockBytes> block,
                       std::span<uint8_t, kMaxPatternCodeBytes> code) {
  size_t in = 0, out = 0;
  const size_t end = block.size();
  while (in < end) {
    uint8_t b = block[in];
    if (b == kRunMarker) {
      // Every marker byte stands alone, even in a run of markers: readers of the format
      // expect exactly this form.
      code[out++] = kRunMarker;
      code[out++] = kRunMarker;
      code[out++] = 0;
      ++in;
      continue;
    }
    size_t limit = std::min(end, in + kLongestRun);
    size_t run = 1;
    while (in + run < limit && block[in + run] == b) ++run;
    if (run >= 4) {
      code[out++] = kRunMarker;
      code[out++] = b;
      code[out++] = uint8_t(run - 1);
    } else {
      for (size_t i = 0; i < run; ++i) code[out++] = b;
    }
    in += run;
  }
  return out;
}

namespace {

// `block` is null when the code is only measured.
PatternExpansion Expand(std::span<const uint8_t> code, uint8_t* block) {
  size_t in = 0, filled = 0;
  const size_t full = pattern::kBlockBytes;
  while (filled < full) {
    if (in >= code.size()) return PatternExpansion{false, in};
    uint8_t x = code[in++];
    if (x != kRunMarker) {
      if (block) block[filled] = x;
      ++filled;
      continue;
    }
    if (code.size() - in < 2) return PatternExpansion{false, code.size()};
    uint8_t value = code[in];
    size_t count = size_t(code[in + 1]) + 1;
    in += 2;
    // The part of a run beyond the block's end is dropped; the next byte is the next pattern's.
    size_t take = std::min(count, full - filled);
    if (block) std::memset(block + filled, value, take);
    filled += take;
  }
  return PatternExpansion{true, in};
}

}  // namespace

PatternExpansion ExpandPattern(std::span<const uint8_t> code,
                               std::span<uint8_t, pattern::kBlockBytes> block) {
  return Expand(code, block.data());
}

PatternExpansion MeasurePattern(std::span<const uint8_t> code) {
  return Expand(code, nullptr);
}

}  // namespace song
