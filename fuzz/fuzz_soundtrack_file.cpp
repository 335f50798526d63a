// libFuzzer target: the loader's checks and the pattern expansion on arbitrary file bytes. The
// input buffer is exactly `size` bytes long, so AddressSanitizer reports any read past the file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "song/file_check.h"
#include "song/pattern_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> file(data, size);
  song::FileScan scan = song::ScanSoundtrackFile(file);
  std::vector<uint8_t> block(song::pattern::kBlockBytes);
  std::span<uint8_t, song::pattern::kBlockBytes> out(block.data(), block.size());
  if (scan.problem == song::FileProblem::None) {
    // What the loader does next: every pattern the check accepted must expand completely.
    for (int p = 0; p < scan.patternCount; ++p) {
      song::PatternExpansion code = song::ExpandPattern(file.subspan(scan.patternOffset[p]), out);
      if (!code.complete) __builtin_trap();
    }
  }
  // The expansion on its own, from the first byte, whatever the header says.
  song::ExpandPattern(file, out);
  return 0;
}
