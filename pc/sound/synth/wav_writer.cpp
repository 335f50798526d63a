#include "pc/sound/synth/wav_writer.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace pc {

// libsndfile's view of the output: a file it may seek in. Bytes at the end are appended; bytes
// over earlier ones (the header's sizes) are written in place.
struct WavWriter::Io {
  explicit Io(WavOutput& out) : out(out) {}

  static sf_count_t Length(void* self) { return sf_count_t(static_cast<Io*>(self)->end); }
  static sf_count_t Seek(sf_count_t offset, int whence, void* self) {
    Io& io = *static_cast<Io*>(self);
    const int64_t from = whence == SEEK_CUR ? int64_t(io.at) : whence == SEEK_END ? io.end : 0;
    io.at = uint64_t(std::max<int64_t>(0, from + offset));
    return sf_count_t(io.at);
  }
  static sf_count_t Read(void*, sf_count_t, void*) { return 0; }
  static sf_count_t Write(const void* data, sf_count_t count, void* self) {
    Io& io = *static_cast<Io*>(self);
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint64_t size = uint64_t(count);
    if (!io.out.CanGoBack() && !io.streaming) io.Hold(bytes, size);
    if (size == 0) return count;
    if (io.at < io.end) {
      const uint64_t over = std::min(size, io.end - io.at);
      if (io.out.CanGoBack()) io.out.WriteAt(io.at, bytes, over);
      io.at += over;
      bytes += over;
      size -= over;
    }
    if (size > 0) {
      io.out.Write(bytes, size);
      io.at += size;
      io.end = io.at;
    }
    return count;
  }

  // For an output that cannot go back: the header is kept, rewritten as often as libsndfile
  // likes, until the first byte after its data chunk's size arrives; it then goes out once,
  // with the RIFF and data sizes at zero, since the real ones are known only at the end.
  // Takes what it keeps out of `bytes`.
  void Hold(const uint8_t*& bytes, uint64_t& size) {
    const bool headerComplete =
        header.size() >= 8 && std::equal(header.end() - 8, header.end() - 4, "data");
    if (!(headerComplete && at == header.size())) {
      if (header.size() < at + size) header.resize(at + size);
      std::copy_n(bytes, size, header.begin() + long(at));
      at += size;
      bytes += size;
      size = 0;
      return;
    }
    Release();
  }
  void Release() {
    if (streaming || header.size() < 8) return;
    std::fill_n(header.begin() + 4, 4, 0);
    std::fill_n(header.end() - 4, 4, 0);
    out.Write(header.data(), header.size());
    end = header.size();
    streaming = true;
  }

  static sf_count_t Tell(void* self) { return sf_count_t(static_cast<Io*>(self)->at); }

  WavOutput& out;
  uint64_t at = 0;
  uint64_t end = 0;
  std::vector<uint8_t> header;  // kept for an output that cannot go back
  bool streaming = false;       // the kept header has gone out
  SF_VIRTUAL_IO callbacks{&Length, &Seek, &Read, &Write, &Tell};
};

WavWriter::WavWriter(WavOutput& out, int sampleRateHz) : io_(std::make_unique<Io>(out)) {
  SF_INFO info{};
  info.samplerate = sampleRateHz;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  file_ = sf_open_virtual(&io_->callbacks, SFM_WRITE, &info, io_.get());
  if (!file_) error_ = sf_strerror(nullptr);
}

WavWriter::~WavWriter() {
  Finish();
}

void WavWriter::Append(const std::vector<float>& stereo) {
  if (!file_) return;
  // Converted here rather than by libsndfile, so that a sample just beyond full scale clips to
  // the same value at either end: -32767 as well as 32767.
  pcm_.resize(stereo.size());
  for (size_t i = 0; i < stereo.size(); ++i) {
    pcm_[i] = int16_t(std::lrint(std::clamp(stereo[i], -1.0f, 1.0f) * 32767.0f));
  }
  const sf_count_t frames = sf_count_t(pcm_.size() / 2);
  if (sf_writef_short(static_cast<SNDFILE*>(file_), pcm_.data(), frames) != frames &&
      error_.empty()) {
    error_ = sf_strerror(static_cast<SNDFILE*>(file_));
  }
}

void WavWriter::Finish() {
  if (!file_) return;
  if (sf_close(static_cast<SNDFILE*>(file_)) != 0 && error_.empty()) {
    error_ = "the file could not be finished";
  }
  if (!io_->out.CanGoBack()) io_->Release();  // a file without samples
  file_ = nullptr;
}

}  // namespace pc
