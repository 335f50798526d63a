#include "pc/sound/synth/offline_renderer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pc/sound/synth/wav_writer.h"

namespace pc {
namespace {

// Frames rendered per step: small enough that the queue never fills between two steps.
constexpr int kStepFrames = 1024;
// Messages handed over that may stay kept before they are dropped.
constexpr size_t kHandedOverKept = 4096;

// A file opened with the C library, as the WAV writer writes it.
class FileOutput : public WavOutput {
 public:
  explicit FileOutput(std::FILE* file) : file_(file) {}
  bool CanGoBack() const override { return true; }
  void Write(const void* data, size_t size) override {
    if (std::fwrite(data, 1, size, file_) != size) Fail();
  }
  void WriteAt(uint64_t offset, const void* data, size_t size) override {
    const long back = std::ftell(file_);
    if (back < 0 || std::fseek(file_, long(offset), SEEK_SET) != 0 ||
        std::fwrite(data, 1, size, file_) != size || std::fseek(file_, back, SEEK_SET) != 0) {
      Fail();
    }
  }
  // Why a write failed, or "".
  const std::string& Failure() const { return failure_; }

 private:
  void Fail() {
    if (failure_.empty()) failure_ = std::strerror(errno);
  }
  std::FILE* file_;
  std::string failure_;
};

}  // namespace

OfflineRenderer::OfflineRenderer(SynthOptions options) : synth_(std::move(options)) {
  synth_.AttachMixer(&mixer_);
  synth_.WaitLoaded();
  // Simulated time starts at machine time 0, as a machine does.
  synth_.StartClock(0);
}

void OfflineRenderer::Add(const MidiMessage& message) {
  if (!messages_.empty() && message.timeNs < messages_.back().timeNs) sorted_ = false;
  messages_.push_back(message);
  lastNs_ = std::max(lastNs_, message.timeNs);
}

void OfflineRenderer::Add(int64_t timeNs, std::initializer_list<uint8_t> bytes) {
  MidiMessage message;
  message.timeNs = timeNs;
  message.length = uint8_t(std::min<size_t>(bytes.size(), MidiMessage::kCapacity));
  std::copy_n(bytes.begin(), message.length, message.bytes.begin());
  Add(message);
}

int64_t OfflineRenderer::FramesFor(int64_t durationNs) const {
  return int64_t((__int128)durationNs * synth_.SampleRateHz() / 1'000'000'000);
}

void OfflineRenderer::FeedUpTo(int64_t endFrame) {
  if (!sorted_) {
    std::stable_sort(
        messages_.begin() + long(nextMessage_), messages_.end(),
        [](const MidiMessage& a, const MidiMessage& b) { return a.timeNs < b.timeNs; });
    sorted_ = true;
  }
  // Hand over every message due before the next block after this step: what an audio
  // callback would find queued if the timer thread had been on time.
  while (nextMessage_ < messages_.size() &&
         synth_.FrameOf(messages_[nextMessage_].timeNs) < endFrame + EmbeddedSynth::kBlockFrames) {
    // A burst larger than the queue waits for the next step (and plays a block late).
    if (!synth_.TrySend(messages_[nextMessage_])) break;
    ++nextMessage_;
  }
  // The messages handed over are dropped once they are most of what is kept, so that messages
  // added as the music goes (a long render) take bounded room.
  if (nextMessage_ >= kHandedOverKept && nextMessage_ * 2 >= messages_.size()) {
    messages_.erase(messages_.begin(), messages_.begin() + long(nextMessage_));
    nextMessage_ = 0;
  }
}

std::vector<float> OfflineRenderer::Render(int64_t frames) {
  std::vector<float> out(size_t(std::max<int64_t>(frames, 0)) * 2);
  int64_t done = 0;
  while (done < frames) {
    int step = int(std::min<int64_t>(kStepFrames, frames - done));
    FeedUpTo(synth_.FramePosition() + step);
    synth_.Render(out.data() + done * 2, step);
    done += step;
  }
  return out;
}

bool OfflineRenderer::WriteWav(const std::string& path, int64_t tailNs, std::string& error) {
  int64_t endFrame = synth_.FrameOf(lastNs_ + tailNs);
  int64_t frames = std::max<int64_t>(0, endFrame - synth_.FramePosition());

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "Cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  FileOutput out(file);
  bool ok = true;
  {
    WavWriter wav(out, synth_.SampleRateHz());
    for (int64_t done = 0; done < frames && wav.Ok() && out.Failure().empty();) {
      int64_t chunk = std::min<int64_t>(frames - done, 48000);
      wav.Append(Render(chunk));
      done += chunk;
    }
    wav.Finish();
    if (!wav.Ok() || !out.Failure().empty()) {
      error = "Cannot write " + path + ": " + (out.Failure().empty() ? wav.Error() : out.Failure());
      ok = false;
    }
  }
  if (std::fclose(file) != 0 && ok) {
    error = "Cannot finish " + path + ".";
    ok = false;
  }
  return ok;
}

}  // namespace pc
