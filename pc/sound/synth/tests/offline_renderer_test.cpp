/*
 * Checks OfflineRenderer by setting one render against another, so no stored reference audio is
 * needed. Messages are added first, then WriteWav or Render produces the sound; the WAV is read
 * back with libsndfile and compared with a float render of the same song and options. Busy
 * supplies a dense song for the last test, which repeats one render with different core counts.
 * Both comparisons also demand a minimum level, since two silent renders would agree too.
 */
#include "pc/sound/synth/offline_renderer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "synth_fixture.h"

namespace pc {
namespace {

using namespace test;

TEST(OfflineRenderer, WritesTheRenderAsA16BitStereoWavToTheEndOfTheTail) {
  ScratchDir dir;
  auto path = dir / "render.wav";
  std::vector<MidiMessage> song = Note(0, 0, 0, 60, 200 * kMs);
  // Note puts its note-off at 10 + 200 ms, so the file should last 210 + 20 + 300 = 530 ms, which
  // is 25440 frames at 48 kHz.
  const int64_t tailNs = 300 * kMs;
  const SynthOptions options{"", kRate, 20 * kMs};
  {
    OfflineRenderer renderer(options);
    ASSERT_TRUE(renderer.Ready());
    for (const MidiMessage& m : song) renderer.Add(m);
    std::string error;
    ASSERT_TRUE(renderer.WriteWav(path.string(), tailNs, error)) << error;
  }
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.samplerate, kRate);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // Up to the moment the last message sounds, plus the tail.
  EXPECT_EQ(info.frames, (song.back().timeNs + options.latencyNs + tailNs) * kRate / 1'000'000'000);
  std::vector<float> read(size_t(info.frames) * 2);
  sf_readf_float(file, read.data(), info.frames);
  sf_close(file);
  std::filesystem::remove(path);

  std::vector<float> rendered = RenderOffline(song, info.frames, options);
  // The limit of one and a half 16-bit steps leaves room for rounding or truncation in the file
  // and for little else.
  double worst = 0;
  for (size_t i = 0; i < read.size(); ++i)
    worst = std::max(worst, double(std::fabs(read[i] - rendered[i])));
  EXPECT_LT(worst, 1.5 / 32768);  // the same samples, to 16 bits
  EXPECT_GT(Rms(read), 0.005);
}

TEST(OfflineRenderer, AnUnwritableWavIsAnErrorWithItsName) {
  OfflineRenderer renderer;
  renderer.Add(0, {0x90, 60, 100});
  std::string error;
  EXPECT_FALSE(renderer.WriteWav("/nonexistent-dir/out.wav", 0, error));
  EXPECT_NE(error.find("/nonexistent-dir/out.wav"), std::string::npos) << error;
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

using namespace test;

// Chords on eight channels and the drums, a new note every 60 ms on each: many voices at once.
std::vector<MidiMessage> Busy() {
  std::vector<MidiMessage> messages;
  for (int c = 0; c < 9; ++c) {
    const uint8_t channel = uint8_t(c == 8 ? 9 : c);
    messages.push_back(Message(0, {uint8_t(0xC0 | channel), uint8_t(c * 13)}));
    messages.push_back(Message(0, {uint8_t(0xB0 | channel), 91, 60}));
    for (int step = 0; step < 20; ++step) {
      const uint8_t key = uint8_t(channel == 9 ? 35 + (step + c) % 12 : 48 + (step * 5 + c) % 24);
      // Keys are held 200 ms and start every 60 ms, so up to four overlap per channel, 36 in all.
      // The list is not in time order: the note-off at 200 ms stands before the note-on at 60 ms.
      const int64_t at = step * 60 * kMs + c * kMs;
      messages.push_back(Message(at, {uint8_t(0x90 | channel), key, 100}));
      messages.push_back(Message(at + 200 * kMs, {uint8_t(0x80 | channel), key, 0}));
    }
  }
  return messages;
}

TEST(OfflineRenderer, VoicesOnSeveralThreadsGiveTheOneThreadSamples) {
  SynthOptions one;
  const std::vector<float> reference = RenderOffline(Busy(), kRate * 2, one);
  ASSERT_GT(Rms(reference), 0.01);
  for (int cores : {2, 4, 8}) {
    SCOPED_TRACE(cores);
    SynthOptions many;
    many.cpuCores = cores;
    const std::vector<float> samples = RenderOffline(Busy(), kRate * 2, many);
    ASSERT_EQ(samples.size(), reference.size());
    // The limit below is about one 16-bit step (1/32768 = 3.05e-5).
    double worst = 0;
    for (size_t i = 0; i < samples.size(); ++i)
      worst = std::max(worst, double(std::fabs(samples[i] - reference[i])));
    // -90 dBFS; FluidSynth 2.3 gives the very same samples (0) on every run seen here.
    EXPECT_LT(worst, 3.2e-5);
  }
}

}  // namespace
}  // namespace pc
