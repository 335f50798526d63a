// A 16-bit stereo PCM WAV file, written block by block through an OutputFile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/output_file.h"

namespace cli {

class WavWriter {
 public:
  // The most frames a WAV file's 32-bit sizes can describe.
  static constexpr int64_t kMaxFrames = (0xFFFFFFFFLL - 36) / 4;

  WavWriter(OutputFile& file, int sampleRateHz);
  // Interleaved stereo floats; beyond full scale they are clipped, not wrapped.
  void Append(const std::vector<float>& stereo);
  // Writes the sizes into the header.
  void Finish();

 private:
  OutputFile& file_;
  int sampleRateHz_;
  uint64_t frames_ = 0;
};

}  // namespace cli
