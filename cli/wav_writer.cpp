/*
 * Turns stereo floats into little-endian 16-bit PCM behind a 44-byte header. The constructor
 * writes the header at once with both size fields zero, Append adds samples and counts frames, and
 * Finish goes back to fill in the sizes, so it has to come after the last Append.
 */
#include "cli/wav_writer.h"

#include <algorithm>
#include <cmath>

namespace cli {
namespace {

void Put16(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}
void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value);
  Put16(at + 2, value >> 16);
}

constexpr int kHeaderBytes = 44;
constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;

}  // namespace

WavWriter::WavWriter(OutputFile& file, int sampleRateHz)
    : file_(file), sampleRateHz_(sampleRateHz) {
  uint8_t header[kHeaderBytes] = {'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A',
                                  'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,   0};
  Put16(header + 20, 1);  // PCM
  Put16(header + 22, kChannels);
  Put32(header + 24, uint32_t(sampleRateHz_));
  Put32(header + 28, uint32_t(sampleRateHz_ * kChannels * kBytesPerSample));
  Put16(header + 32, kChannels * kBytesPerSample);
  Put16(header + 34, 8 * kBytesPerSample);
  header[36] = 'd';
  header[37] = 'a';
  header[38] = 't';
  header[39] = 'a';
  file_.Write(header, sizeof header);
}

void WavWriter::Append(const std::vector<float>& stereo) {
  std::vector<uint8_t> pcm(stereo.size() * kBytesPerSample);
  for (size_t i = 0; i < stereo.size(); ++i) {
    float clipped = std::clamp(stereo[i], -1.0f, 1.0f);
    // Scaling by 32767 fits both ends into 16 bits: 1.0 gives 32767 and -1.0 gives -32767.
    auto sample = int16_t(std::lrint(clipped * 32767.0f));
    Put16(&pcm[i * 2], uint16_t(sample));
  }
  file_.Write(pcm.data(), pcm.size());
  frames_ += stereo.size() / kChannels;
}

void WavWriter::Finish() {
  uint32_t dataBytes = uint32_t(frames_ * kChannels * kBytesPerSample);
  uint8_t size[4];
  // The RIFF size leaves out the 8 bytes of its own tag and size: one frame is 4 data bytes, so 4
  // + 44 - 8 = 40.
  Put32(size, dataBytes + kHeaderBytes - 8);
  file_.WriteAt(4, size, 4);
  Put32(size, dataBytes);
  file_.WriteAt(40, size, 4);
}

}  // namespace cli
