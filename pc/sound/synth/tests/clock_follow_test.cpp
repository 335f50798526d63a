// A device whose crystal runs a little fast or slow takes frames at its own pace; the message
// mapping follows it, so the room between "now" and a message's frame -- the latency that keeps
// notes on the grid -- stays what it was however long the program runs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/sound/synth/embedded_synth.h"

namespace pc {
namespace {

constexpr int kRate = 48000;
constexpr int64_t kLatencyNs = 50'000'000;
constexpr int kBuffer = 1024;
constexpr double kSeconds = 600;

struct DeviceCase {
  double partsPerMillion;  // how much faster than machine time the device takes frames
  bool bursty;             // callbacks arrive two at a time, as some sound servers call them
};

class ClockFollow : public testing::TestWithParam<DeviceCase> {};

// Simulates ten minutes of callbacks and reports the smallest room, in frames, between the frame a
// message sent "now" maps to and the frame the device is about to render.
double SmallestRoom(const DeviceCase& device, bool follow, int64_t* correction) {
  EmbeddedSynth synth(SynthOptions{"/nonexistent.sf2", kRate, kLatencyNs});  // silence suffices
  synth.StartClock(0);
  std::vector<float> buffer(kBuffer * 2);
  const double framesPerNs = kRate * (1.0 + device.partsPerMillion * 1e-6) / 1e9;
  const int callbacks = int(kSeconds * kRate / kBuffer);
  double smallest = 1e18;
  for (int i = 0; i < callbacks; ++i) {
    // The device asks for buffer i when it has played i buffers by its own clock.
    int due = device.bursty ? (i / 2) * 2 : i;
    auto nowNs = int64_t(double(due) * kBuffer / framesPerNs);
    if (follow) synth.FollowClock(nowNs);
    double room = double(synth.FrameOf(nowNs) - synth.FramePosition());
    if (i > 1000) smallest = std::min(smallest, room);  // after the first seconds' settling
    synth.Render(buffer.data(), kBuffer);
  }
  *correction = synth.ClockCorrectionFrames();
  return smallest;
}

TEST_P(ClockFollow, LatencyHolds) {
  const DeviceCase& device = GetParam();
  int64_t correction = 0;
  double room = SmallestRoom(device, true, &correction);
  const double latencyFrames = double(kLatencyNs) * kRate / 1e9;  // 2400
  // The room starts a buffer or two short of the latency (the device reads ahead) and may move
  // by the few blocks the follower needs to notice a drift.
  EXPECT_GT(room, latencyFrames - 2 * kBuffer - 3 * EmbeddedSynth::kBlockFrames);
  // A drift of p parts per million over the run is p x seconds x 48000 / 1e6 frames.
  // The correction trails it by at most its two-block threshold, one block of rounding and the
  // lag of its average over 256 callbacks on a steady drift.
  double drift = device.partsPerMillion * kSeconds * kRate / 1e6;
  double averageLag = 256 * std::abs(device.partsPerMillion) * 1e-6 * kBuffer;
  EXPECT_NEAR(double(correction), drift, 3.0 * EmbeddedSynth::kBlockFrames + averageLag);
}

INSTANTIATE_TEST_SUITE_P(Devices, ClockFollow,
                         testing::Values(DeviceCase{0, false}, DeviceCase{300, false},
                                         DeviceCase{-300, false}, DeviceCase{500, true},
                                         DeviceCase{-500, true}));

TEST(ClockFollow, WithoutItAFastDeviceEatsTheLatency) {
  // The reason the follower exists: 300 ppm fast for ten minutes (or 50 ppm for an hour) is
  // 8640 frames, far more than the 2400 frames of latency, so messages would arrive after
  // their frames had been played.
  int64_t correction = 0;
  double room = SmallestRoom(DeviceCase{300, false}, false, &correction);
  EXPECT_EQ(correction, 0);
  EXPECT_LT(room, 0);
}

}  // namespace
}  // namespace pc
