// A 16-bit stereo PCM WAV file written block by block, by libsndfile, into any output: a file,
// or the command-line tools' output that may be a pipe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc {

// Where the file's bytes go: appended, or written again over earlier ones (the sizes in the
// header, at the end). An output that cannot go back (a pipe) gets the header once, when the
// samples start, with its sizes left at zero.
class WavOutput {
 public:
  virtual ~WavOutput() = default;
  virtual bool CanGoBack() const = 0;
  virtual void Write(const void* data, size_t size) = 0;
  virtual void WriteAt(uint64_t offset, const void* data, size_t size) = 0;
};

class WavWriter {
 public:
  // The most frames a WAV file's 32-bit sizes can describe.
  static constexpr int64_t kMaxFrames = (0xFFFFFFFFLL - 36) / 4;

  // Writes the header; check Ok().
  WavWriter(WavOutput& out, int sampleRateHz);
  ~WavWriter();  // finishes the file when Finish was not called
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  // Interleaved stereo floats; beyond full scale they are clipped, not wrapped.
  void Append(const std::vector<float>& stereo);
  // Writes the sizes into the header.
  void Finish();

 private:
  struct Io;
  std::unique_ptr<Io> io_;
  void* file_ = nullptr;  // the SNDFILE
  std::string error_;
  std::vector<int16_t> pcm_;
};

}  // namespace pc
