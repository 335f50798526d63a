#include "pc/sdl/audio_out.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pc/sound/synth/embedded_synth.h"

namespace pc {
namespace {

bool WaitForFrames(const EmbeddedSynth& synth, int64_t frames) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (synth.FramePosition() < frames) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(AudioOut, WithoutASoundDeviceTimeStillFlowsOnTheDummyDriver) {
  // A driver that cannot exist here stands for a machine without sound hardware.
  EmbeddedSynth synth(SynthOptions{"/nonexistent.sf2"});  // no samples needed for the clock
  AudioOut out(synth, AudioOutOptions{512, "no-such-driver"});
  ASSERT_TRUE(out.Start(0));
  EXPECT_NE(out.Problem(), "");
  EXPECT_EQ(out.DriverName(), "dummy");
  EXPECT_TRUE(WaitForFrames(synth, 4 * 512));
  out.Stop();
  EXPECT_FALSE(out.Running());
}

TEST(AudioOut, AWorkingDriverIsNoProblemAndAnchorsTheClockAtMachineTime) {
  EmbeddedSynth synth(SynthOptions{"/nonexistent.sf2"});
  AudioOut out(synth, AudioOutOptions{256, "dummy"});
  const int64_t machineNowNs = 5'000'000'000;  // the stream starts 5 s into the machine's life
  ASSERT_TRUE(out.Start(machineNowNs));
  EXPECT_EQ(out.Problem(), "");
  const int64_t startFrame = machineNowNs * synth.SampleRateHz() / 1'000'000'000;
  EXPECT_GE(synth.FramePosition(), startFrame - EmbeddedSynth::kBlockFrames);
  EXPECT_TRUE(WaitForFrames(synth, startFrame + 4 * 256));
  out.Stop();
}

}  // namespace
}  // namespace pc
