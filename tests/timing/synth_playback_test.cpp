// The whole road of a row into sound: the player's timer interrupt on a deterministic machine
// writes the row to the MPU-401, the machine stamps each message with the interrupt's deadline,
// and the embedded synthesizer places it at that sample behind its fixed latency. The hits of a
// drum note on every row must sound on the tick grid, and the samples must not depend on the
// audio device's buffer size nor on how busy the host is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/mpu401.h"
#include "pc/sdl/audio_out.h"
#include "pc/sound/synth/embedded_synth.h"
#include "pc/sound/synth/offline_renderer.h"
#include "pc/sound/synth/sb16_mixer.h"
#include "playback_rig.h"

namespace timing {
namespace {

constexpr int kRateHz = 48000;
constexpr int kBlock = pc::EmbeddedSynth::kBlockFrames;
// Claves: a short click that has died down to a fraction of its peak within half a row.
constexpr uint8_t kClaves = 75;
constexpr uint8_t kStandardDrumSet = 0xF0;
constexpr int kSpeed = 2;
constexpr int kRows = 40;
// Larger than the production latency: a device buffer of 4096 frames is 85 ms, and a message
// must be queued before the callback that renders its frame starts, up to two buffers after
// the tick (the callback may have just begun one), with room for a host that is busy.
constexpr int64_t kLatencyNs = 250'000'000;
constexpr int64_t kTailNs = 400'000'000;

pc::SynthOptions Options() {
  return pc::SynthOptions{"", kRateHz, kLatencyNs};
}

// The frame of a machine time on the audio clock, exactly from the rates (no machine code).
double FrameOfNs(int64_t ns) {
  return double(ns) * kRateHz / 1e9;
}

class Recorder : public pc::MidiSink {
 public:
  void Send(const pc::MidiMessage& message) override { messages.push_back(message); }
  std::vector<pc::MidiMessage> messages;
};

std::vector<float> Magnitude(const std::vector<float>& stereo) {
  std::vector<float> mono(stereo.size() / 2);
  for (size_t i = 0; i < mono.size(); ++i)
    mono[i] = std::fabs(stereo[2 * i]) + std::fabs(stereo[2 * i + 1]);
  return mono;
}

// Every frame where the signal reaches `threshold` after at least `gap` frames below it:
// found blind, without knowing where the hits ought to be.
std::vector<int64_t> Onsets(const std::vector<float>& mono, float threshold, int64_t gap) {
  std::vector<int64_t> onsets;
  int64_t lastAbove = -gap - 1;
  for (int64_t i = 0; i < int64_t(mono.size()); ++i) {
    if (mono[size_t(i)] < threshold) continue;
    if (i - lastAbove > gap) onsets.push_back(i);
    lastAbove = i;
  }
  return onsets;
}

class SynthPlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One deterministic run, rendered offline, is the reference for every other run.
    Recorder recorder;
    {
      pc::Machine machine;
      PlaybackRig rig(machine, Song());
      pc::MidiRouter router(machine, machine.midiLog, &recorder);
      pc::Mpu401 mpu(kMpuBase, router);
      machine.ports.Map(kMpuBase, 2, mpu);
      ASSERT_TRUE(rig.Install());
      rig.Start();
      for (int n = 0; rig.player.playing == player::kPlaying && n < 1000; ++n)
        machine.FireTimerInterrupt();
      ASSERT_NE(rig.player.playing, player::kPlaying);
      lastInterrupt_ = machine.InterruptCount();
      machine.ports.Unmap(mpu);
    }
    messages_ = new std::vector<pc::MidiMessage>(recorder.messages);
    pc::OfflineRenderer renderer(Options());
    ASSERT_TRUE(renderer.Ready()) << renderer.Error();
    for (const pc::MidiMessage& m : *messages_) renderer.Add(m);
    reference_ = new std::vector<float>(renderer.Render(
        renderer.FramesFor(PlaybackRig::InterruptNs(lastInterrupt_) + kLatencyNs + kTailNs)));
  }
  static void TearDownTestSuite() {
    delete messages_;
    delete reference_;
    messages_ = nullptr;
    reference_ = nullptr;
  }

  static RowSong Song() {
    RowSong song;
    song.instrument = kStandardDrumSet;
    song.key = kClaves;
    song.speed = kSpeed;
    song.rows = kRows;
    return song;
  }

  // One hit alone: the player's messages up to its first note-on, moved to a time whose frame
  // starts a synthesizer block, rendered offline. Returns the frames from that frame to the
  // moment the click reaches `threshold` (the sample's own delay), and its peak.
  static int64_t LoneHitDelay(float fraction, float& threshold) {
    constexpr int64_t kAlignedFrame = 192 * kBlock;  // 256 ms
    const int64_t timeNs = kAlignedFrame * 1'000'000'000 / kRateHz - kLatencyNs;
    pc::OfflineRenderer renderer(Options());
    for (const pc::MidiMessage& m : *messages_) {
      pc::MidiMessage moved = m;
      moved.timeNs = timeNs;
      renderer.Add(moved);
      if ((m.bytes[0] & 0xF0) == 0x90) break;
    }
    std::vector<float> mono = Magnitude(renderer.Render(kAlignedFrame + kRateHz / 2));
    threshold = fraction * *std::max_element(mono.begin(), mono.end());
    std::vector<int64_t> onsets = Onsets(mono, threshold, kRateHz);
    return onsets.size() == 1 ? onsets[0] - kAlignedFrame : -1;
  }

  // A run of the same song through SDL's disk driver: the audio callback renders into a file
  // while the test, as the timer thread would, fires each interrupt when the audio clock
  // reaches the interrupt's time. Returns the samples written.
  static std::vector<float> PlayThroughDevice(int bufferFrames, bool loaded) {
    std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("timing_disk_" + std::to_string(getpid()) + "_" + std::to_string(bufferFrames) + ".raw");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    pc::EmbeddedSynth synth(Options());
    pc::Sb16Mixer mixer;
    synth.AttachMixer(&mixer);
    EXPECT_TRUE(synth.WaitLoaded()) << synth.Error();

    std::atomic<bool> busy{loaded};
    std::vector<std::thread> load;
    if (loaded) {
      for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i) {
        load.emplace_back([&busy] {
          volatile uint64_t spin = 0;
          while (busy.load(std::memory_order_relaxed)) spin = spin + 1;
        });
      }
    }
    {
      pc::Machine machine;
      PlaybackRig rig(machine, Song());
      pc::MidiRouter router(machine, machine.midiLog, &synth);
      pc::Mpu401 mpu(kMpuBase, router);
      machine.ports.Map(kMpuBase, 2, mpu);
      EXPECT_TRUE(rig.Install());
      pc::AudioOut out(synth, pc::AudioOutOptions{bufferFrames, "disk"});
      EXPECT_TRUE(out.Start(0)) << out.Problem();
      EXPECT_EQ(out.DriverName(), "disk") << out.Problem();
      EXPECT_EQ(out.BufferFrames(), bufferFrames);
      rig.Start();
      auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      auto waitForFrame = [&](int64_t frame) {
        while (synth.FramePosition() < frame && std::chrono::steady_clock::now() < giveUp)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      };
      while (rig.player.playing == player::kPlaying && std::chrono::steady_clock::now() < giveUp) {
        waitForFrame(int64_t(FrameOfNs(PlaybackRig::InterruptNs(machine.InterruptCount() + 1))));
        machine.FireTimerInterrupt();
      }
      waitForFrame(int64_t(reference_->size() / 2) + 2 * bufferFrames);
      out.Stop();
      machine.ports.Unmap(mpu);
    }
    busy = false;
    for (std::thread& thread : load) thread.join();
    EXPECT_EQ(synth.DroppedMessages(), 0u);

    std::ifstream in(file, std::ios::binary);
    std::vector<float> written(reference_->size() + 64 * size_t(bufferFrames) * 2);
    in.read(reinterpret_cast<char*>(written.data()), std::streamsize(written.size() * 4));
    written.resize(size_t(in.gcount()) / 4);
    std::filesystem::remove(file);
    return written;
  }

  static inline uint64_t lastInterrupt_ = 0;
  static inline std::vector<pc::MidiMessage>* messages_ = nullptr;
  static inline std::vector<float>* reference_ = nullptr;
};

TEST_F(SynthPlayback, EveryHitSoundsWithinOneBlockOfItsRowOnTheTickGrid) {
  ASSERT_NE(reference_, nullptr);
  float threshold = 0;
  const int64_t delay = LoneHitDelay(0.7f, threshold);
  ASSERT_GE(delay, 0) << "the lone hit has no single onset";
  ASSERT_LT(delay, kRateHz / 100) << "the click takes implausibly long to sound";

  const double rowFrames = FrameOfNs(PlaybackRig::InterruptNs(kSpeed));
  std::vector<int64_t> onsets = Onsets(Magnitude(*reference_), threshold, int64_t(rowFrames / 2));
  ASSERT_EQ(onsets.size(), size_t(kRows));
  // Row 0 is performed by the first interrupt, one tick after the start; each row is
  // `kSpeed` ticks. A message sounds from the start of the block that holds its frame: never
  // after its frame, never a whole block before it.
  const double firstFrame = FrameOfNs(PlaybackRig::InterruptNs(1) + kLatencyNs);
  for (int n = 0; n < kRows; ++n) {
    SCOPED_TRACE(n);
    double due = firstFrame + n * rowFrames;
    double early = due - double(onsets[size_t(n)] - delay);
    EXPECT_GE(early, -1.0);
    EXPECT_LT(early, kBlock + 1.0);
  }
}

// SDL plays whole buffers of silence before the callback starts; the stream proper follows them
// and must be the reference, sample for sample.
bool HoldsAtBufferBoundary(const std::vector<float>& written, const std::vector<float>& expected,
                           int bufferFrames) {
  for (size_t lead = 0; lead + expected.size() <= written.size(); lead += 2 * size_t(bufferFrames))
    if (std::equal(expected.begin(), expected.end(), written.begin() + ptrdiff_t(lead)))
      return true;
  return false;
}

TEST_F(SynthPlayback, TheDeviceSoundsTheSameSamplesWhateverItsBufferAndTheHostLoad) {
  ASSERT_NE(reference_, nullptr);
  struct Case {
    int bufferFrames;
    bool loaded;
  };
  for (Case run : {Case{256, false}, Case{4096, false}, Case{256, true}}) {
    SCOPED_TRACE(std::to_string(run.bufferFrames) + (run.loaded ? " frames, loaded" : " frames"));
    std::vector<float> written = PlayThroughDevice(run.bufferFrames, run.loaded);
    ASSERT_GE(written.size(), reference_->size());
    EXPECT_TRUE(HoldsAtBufferBoundary(written, *reference_, run.bufferFrames));
  }
}

}  // namespace
}  // namespace timing
