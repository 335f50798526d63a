// Sleeping while silent: the synthesizer says when it is quiet (no voice, nothing sent, a
// second of silence behind it), the audio output then holds its device still, and the next
// message wakes it at once with the sample clock moved on to the present.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/sdl/audio_out.h"
#include "pc/sound/synth/embedded_synth.h"
#include "signal.h"

namespace pc {
namespace {

using namespace std::chrono_literals;

constexpr int kBuffer = 256;

MidiMessage NoteOn(int64_t timeNs, bool prompt) {
  MidiMessage m = test::Message(timeNs, {0x90, 60, 110});
  m.prompt = prompt;
  return m;
}

bool Sounds(const std::vector<float>& samples) {
  for (float sample : samples)
    if (std::fabs(sample) > 1e-4f) return true;
  return false;
}

// Renders `seconds` of output in device-sized buffers; true when any of it sounded.
bool RenderFor(EmbeddedSynth& synth, double seconds) {
  std::vector<float> buffer(2 * kBuffer);
  bool sounded = false;
  for (int i = 0; i < int(seconds * synth.SampleRateHz() / kBuffer); ++i) {
    synth.Render(buffer.data(), kBuffer);
    sounded = sounded || Sounds(buffer);
  }
  return sounded;
}

TEST(SynthSleep, QuietOnlyAfterASecondOfSilenceWithNothingSentSince) {
  EmbeddedSynth synth;
  ASSERT_TRUE(synth.WaitLoaded()) << synth.Error();
  synth.StartClock(0);
  RenderFor(synth, 0.5);
  EXPECT_FALSE(synth.TrySleep()) << "half a second of silence";
  RenderFor(synth, 0.6);
  ASSERT_TRUE(synth.TrySleep());
  EXPECT_TRUE(synth.Asleep());

  // A message wakes the sleeper at once, and the quiet it slept on is over.
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    synth.WaitWhileAsleep();
    woke = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(woke);
  synth.Send(NoteOn(0, true));
  sleeper.join();
  EXPECT_TRUE(woke);
  EXPECT_FALSE(synth.Asleep());
  EXPECT_FALSE(synth.TrySleep()) << "a message not yet played";

  // While the note and then its release and reverb sound, no sleep; a second after, again.
  EXPECT_TRUE(RenderFor(synth, 0.3));
  EXPECT_FALSE(synth.TrySleep());
  synth.Send(test::Message(0, {0x80, 60, 0}));
  double waited = 0;
  while (!synth.TrySleep() && waited < 20) {
    RenderFor(synth, 0.1);
    waited += 0.1;
  }
  EXPECT_GE(waited, 1.0) << "asleep before its tail had been silent for a second";
  EXPECT_LT(waited, 20);
}

// Counts the buffers the device takes and the moment the first sound leaves the callback.
class Listener : public AudioTap {
 public:
  void Rendered(const float* stereo, int frames, int64_t monotonicNs) override {
    buffers.fetch_add(1, std::memory_order_relaxed);
    if (heardNs.load(std::memory_order_relaxed) != 0) return;
    for (int i = 0; i < 2 * frames; ++i) {
      if (std::fabs(stereo[i]) > 1e-4f) {
        heardNs.store(monotonicNs, std::memory_order_release);
        return;
      }
    }
  }
  std::atomic<int> buffers{0};
  std::atomic<int64_t> heardNs{0};
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

struct SleepCase {
  const char* what;
  bool prompt;  // the preview's way; else stamped with its tick's time, as a row's note
};

class AudioSleep : public ::testing::TestWithParam<SleepCase> {};

TEST_P(AudioSleep, TheDeviceRestsWhileSilentAndTheNextNotePlaysWithoutTheSleepsDelay) {
  EmbeddedSynth synth;
  ASSERT_TRUE(synth.WaitLoaded()) << synth.Error();
  AudioOutOptions options{kBuffer, "dummy"};
  options.followDeviceClock = true;
  AudioOut out(synth, options);
  Listener listener;
  out.SetTap(&listener);
  // Machine time is the monotonic clock here.
  ASSERT_TRUE(out.Start(MonotonicNs()));
  ASSERT_TRUE(WaitFor([&] { return out.Sleeping(); }, 5s)) << "never went to sleep";
  // Asleep for real: the device takes no buffers at all, where it took one every 5 ms.
  std::this_thread::sleep_for(50ms);
  const int before = listener.buffers.load();
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(listener.buffers.load(), before);

  const int64_t sentNs = MonotonicNs();
  synth.Send(NoteOn(sentNs, GetParam().prompt));
  ASSERT_TRUE(WaitFor([&] { return listener.heardNs.load() != 0; }, 3s)) << "no sound";
  const double ms = double(listener.heardNs.load() - sentNs) / 1e6;
  // The preview's note comes at the next block; a row's after the synthesizer's fixed latency.
  // Either way one buffer of the device at most beyond that, not the 1.5 s the clock stood.
  const double allowedMs = (GetParam().prompt ? 0 : synth.LatencyNs() / 1e6) +
                           2.0 * kBuffer * 1000 / synth.SampleRateHz() + 5;
  EXPECT_LT(ms, allowedMs);
  EXPECT_FALSE(out.Sleeping());
  out.Stop();
}

INSTANTIATE_TEST_SUITE_P(, AudioSleep,
                         ::testing::Values(SleepCase{"preview", true}, SleepCase{"row", false}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace pc
