#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pc/sdl/audio_out.h"
#include "pc/sound/synth/embedded_synth.h"
#include "pc/sound/synth/sb16_mixer.h"
#include "synth_fixture.h"

namespace pc {
namespace {

using namespace test;

// The timer at 36.4 Hz (divisor 32768), as the player runs it; a short click (claves on the
// drum channel) every sixth tick, so that each stands alone.
constexpr int64_t kDivisor = 32768;
constexpr int64_t kLatencyNs = 30'000'000;  // deliberately not a whole number of blocks
constexpr int64_t kTotalFrames = kRate * 2;
constexpr int kClaves = 75;

int64_t TickNs(int64_t tick) {
  return tick * kDivisor * 1'000'000'000 / 1193182;
}

std::vector<int64_t> ClickTicks() {
  std::vector<int64_t> ticks;
  for (int64_t tick = 0; TickNs(tick) + kLatencyNs < 1900 * kMs; tick += 6) ticks.push_back(tick);
  return ticks;
}

std::vector<MidiMessage> Clicks(const std::vector<int64_t>& ticks) {
  std::vector<MidiMessage> messages = {Message(0, {0xB9, 91, 0}), Message(0, {0xB9, 93, 0})};
  for (int64_t tick : ticks) {
    messages.push_back(Message(TickNs(tick), {0x99, kClaves, 120}));
    messages.push_back(Message(TickNs(tick + 1), {0x89, kClaves, 0}));
  }
  return messages;
}

SynthOptions Options() {
  return SynthOptions{"", kRate, kLatencyNs};
}

// Plays the messages through EmbeddedSynth::Render in pieces of `chunk` frames, all queued in
// advance (an audio callback of that size whose timer thread is never late).
std::vector<float> RenderInChunks(const std::vector<MidiMessage>& messages, int chunk) {
  EmbeddedSynth synth(Options());
  Sb16Mixer mixer;
  synth.AttachMixer(&mixer);
  EXPECT_TRUE(synth.WaitLoaded());
  for (const MidiMessage& m : messages) EXPECT_TRUE(synth.TrySend(m));
  synth.StartClock(0);
  std::vector<float> out(kTotalFrames * 2);
  for (int64_t done = 0; done < kTotalFrames; done += chunk)
    synth.Render(out.data() + done * 2, int(std::min<int64_t>(chunk, kTotalFrames - done)));
  return out;
}

// The frames from the start of a note to the moment its click crosses the threshold: a
// property of the claves sample, measured on FluidSynth alone, without the message timing.
int64_t IntrinsicDelay(float threshold) {
  EmbeddedSynth synth(Options());
  EXPECT_TRUE(synth.WaitLoaded());
  fluid_synth_cc(synth.Fluid(), 9, 91, 0);
  fluid_synth_cc(synth.Fluid(), 9, 93, 0);
  fluid_synth_noteon(synth.Fluid(), 9, kClaves, 120);
  std::vector<float> out(2 * 4096);
  fluid_synth_write_float(synth.Fluid(), 4096, out.data(), 0, 2, out.data(), 1, 2);
  return FirstAbove(Side(out), 0, 4096, threshold);
}

// Where a message stamped `timeNs` is due: (time + latency) x rate / 1e9.
int64_t DueFrame(int64_t timeNs) {
  return (timeNs + kLatencyNs) * kRate / 1'000'000'000;
}

class TickGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    ticks = ClickTicks();
    messages = Clicks(ticks);
    offline = RenderOffline(messages, kTotalFrames, Options());
    threshold = 0.1f * *std::max_element(offline.begin(), offline.end());
  }
  // Every click's onset, less the sample's own delay, is at the start of the block that holds
  // its tick's frame: never late, never more than one block early.
  void ExpectOnTheGrid(const std::vector<float>& stereo) {
    std::vector<float> mono = Side(stereo);
    int64_t delay = IntrinsicDelay(threshold);
    ASSERT_GE(delay, 0);
    for (int64_t tick : ticks) {
      int64_t expected = DueFrame(TickNs(tick));
      int64_t onset = FirstAbove(mono, expected - 600, expected + 600, threshold);
      ASSERT_GE(onset, 0) << "tick " << tick;
      EXPECT_LE(onset - delay, expected) << "tick " << tick;
      EXPECT_GT(onset - delay, expected - EmbeddedSynth::kBlockFrames) << "tick " << tick;
    }
  }
  std::vector<int64_t> ticks;
  std::vector<MidiMessage> messages;
  std::vector<float> offline;
  float threshold = 0;
};

TEST_F(TickGrid, OfflineClicksLandWithinOneBlockOfTheirFrames) {
  ASSERT_GT(ticks.size(), 10u);
  ExpectOnTheGrid(offline);
}

TEST_F(TickGrid, AnyBufferSizeGivesTheSameSamples) {
  for (int chunk : {37, 256, 4096}) {
    EXPECT_TRUE(RenderInChunks(messages, chunk) == offline) << "chunk " << chunk;
  }
  EXPECT_TRUE(RenderOffline(messages, kTotalFrames, Options()) == offline) << "a second run";
}

// The real callback path: SDL's disk driver writes what the callback produced to a file.
TEST_F(TickGrid, TheAudioCallbackPlaysTheSameSamplesAtBuffers256And4096) {
  ScratchDir dir;
  for (int bufferFrames : {256, 4096}) {
    SCOPED_TRACE(bufferFrames);
    std::filesystem::path file = dir / ("disk_" + std::to_string(bufferFrames) + ".raw");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);  // as fast as it renders
    EmbeddedSynth synth(Options());
    Sb16Mixer mixer;
    synth.AttachMixer(&mixer);
    ASSERT_TRUE(synth.WaitLoaded());
    for (const MidiMessage& m : messages) ASSERT_TRUE(synth.TrySend(m));
    {
      AudioOut out(synth, AudioOutOptions{bufferFrames, "disk"});
      ASSERT_TRUE(out.Start(0)) << out.Problem();
      ASSERT_EQ(out.DriverName(), "disk") << out.Problem();
      EXPECT_EQ(out.BufferFrames(), bufferFrames);
      // A cap, not a measure: under the thread sanitizer on a busy machine the two seconds
      // take some seconds to render.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (synth.FramePosition() < kTotalFrames + 2 * bufferFrames &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      out.Stop();
      ASSERT_GE(synth.FramePosition(), kTotalFrames + 2 * bufferFrames) << "not rendered in time";
    }
    // SDL plays whole buffers of silence while the device is still paused, as fast as the disk
    // takes them: on a busy machine a hundred or more before the stream proper starts. The
    // whole file is read, and the stream, wherever it starts, must be the offline render
    // sample for sample.
    std::ifstream in(file, std::ios::binary);
    std::vector<float> written(std::filesystem::file_size(file) / sizeof(float));
    in.read(reinterpret_cast<char*>(written.data()), std::streamsize(written.size() * 4));
    written.resize(size_t(in.gcount()) / 4);
    ASSERT_GE(written.size(), offline.size());
    bool found = false;
    for (size_t lead = 0; lead + offline.size() <= written.size() && !found;
         lead += 2 * size_t(bufferFrames))
      found = std::equal(offline.begin(), offline.end(), written.begin() + ptrdiff_t(lead));
    EXPECT_TRUE(found);
    std::filesystem::remove(file);
  }
}

TEST(LateMessages, AMessageWhoseFrameHasPassedPlaysAtTheNextBlock) {
  float threshold = 0;
  {
    // Loudness reference for the threshold.
    OfflineRenderer renderer(Options());
    renderer.Add(0, {0x99, kClaves, 120});
    std::vector<float> out = Side(renderer.Render(kRate / 2));
    threshold = 0.1f * *std::max_element(out.begin(), out.end());
  }
  int64_t delay = IntrinsicDelay(threshold);
  EmbeddedSynth synth(Options());
  ASSERT_TRUE(synth.WaitLoaded());
  synth.StartClock(0);
  std::vector<float> out(kRate * 2);
  const int64_t renderedBefore = 10000;  // not on a block boundary
  synth.Render(out.data(), int(renderedBefore));
  // Stamped at machine time 0: its frame went by long before it arrived.
  synth.Send(Message(0, {0x99, kClaves, 120}));
  synth.Render(out.data() + renderedBefore * 2, int(kRate - renderedBefore));
  int64_t onset = FirstAbove(Side(out), 0, kRate, threshold);
  int64_t nextBlock =
      (renderedBefore / EmbeddedSynth::kBlockFrames + 1) * EmbeddedSynth::kBlockFrames;
  EXPECT_EQ(onset - delay, nextBlock);
}

// What the main flow sends (the editor's note preview) plays at the next block, not one
// latency later; but never ahead of the ticks' messages queued before it.
TEST(PromptMessages, PlayAtTheNextBlockBehindWhatIsQueued) {
  float threshold = 0;
  {
    OfflineRenderer renderer(Options());
    renderer.Add(0, {0x99, kClaves, 120});
    std::vector<float> out = Side(renderer.Render(kRate / 2));
    threshold = 0.1f * *std::max_element(out.begin(), out.end());
  }
  int64_t delay = IntrinsicDelay(threshold);
  const int64_t renderedBefore = 10000;  // not on a block boundary
  const int64_t nowNs = renderedBefore * 1'000'000'000 / kRate;
  const int64_t nextBlock =
      (renderedBefore / EmbeddedSynth::kBlockFrames + 1) * EmbeddedSynth::kBlockFrames;
  struct Case {
    const char* what;
    bool tickBefore;  // a tick's note is queued ahead of the prompt one
    int64_t onset;    // where the first click starts, less the sample's own delay
  };
  const int64_t tickFrame =
      DueFrame(nowNs) / EmbeddedSynth::kBlockFrames * EmbeddedSynth::kBlockFrames;
  for (const Case& c : {Case{"alone", false, nextBlock}, Case{"behind a tick", true, tickFrame}}) {
    SCOPED_TRACE(c.what);
    EmbeddedSynth synth(Options());
    ASSERT_TRUE(synth.WaitLoaded());
    synth.StartClock(0);
    std::vector<float> out(kRate * 2);
    synth.Render(out.data(), int(renderedBefore));
    if (c.tickBefore) synth.Send(Message(nowNs, {0x99, kClaves, 120}));
    MidiMessage preview = Message(nowNs, {0x99, kClaves, 120});
    preview.prompt = true;
    synth.Send(preview);
    synth.Render(out.data() + renderedBefore * 2, int(kRate - renderedBefore));
    EXPECT_EQ(FirstAbove(Side(out), 0, kRate, threshold) - delay, c.onset);
  }
}

}  // namespace
}  // namespace pc
