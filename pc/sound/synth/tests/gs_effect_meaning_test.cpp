// What each GS reverb and chorus type must sound like, by its name, judged from what the
// synthesizer does with the macro message and not from the table that sets it: larger spaces
// ring longer, the plate rings brightest, the panning delay is the widest image; the chorus
// types are modulated delays of a few milliseconds, the flanger the shortest, the short delays
// the longest and the least modulated, and feedback gives more of the effect.
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <cmath>

#include "pc/sound/synth/embedded_synth.h"
#include "synth_fixture.h"

namespace pc {
namespace {

using test::kMs;
using test::kRate;
using test::Message;

enum Reverb { Room1, Room2, Room3, Hall1, Hall2, Plate, Delay, PanningDelay, kReverbs };
enum Chorus {
  Chorus1,
  Chorus2,
  Chorus3,
  Chorus4,
  FeedbackChorus,
  Flanger,
  ShortDelay,
  ShortDelayFeedback,
  kChoruses
};

// The macro as the editor sends it: F0 41 10 42 12 40 01, 30 (reverb) or 38 (chorus), the
// type, the Roland checksum, F7.
MidiMessage Macro(uint8_t address, int type) {
  const uint8_t sum = uint8_t(0x40 + 0x01 + address + type);
  return Message(0, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, address, uint8_t(type),
                     uint8_t((128 - sum % 128) % 128), 0xF7});
}

// A short note sent fully into the reverb, less the same note dry: the reverb alone (the dry
// sound does not depend on the reverb, and the renders are the same sample for sample).
struct Ringing {
  std::vector<float> stereo;
  int64_t releaseFrame;
};

std::vector<float> NoteWithSend(int type, uint8_t send) {
  constexpr int64_t kNoteNs = 60 * kMs;
  return test::RenderOffline(
      {Macro(0x30, type), Message(0, {0xC0, 0}),  // the piano
       Message(0, {0xB0, 91, send}), Message(0, {0xB0, 93, 0}), Message(10 * kMs, {0x90, 72, 110}),
       Message(10 * kMs + kNoteNs, {0x80, 72, 0})},
      4 * kRate);
}

Ringing ReverbOf(int type) {
  Ringing out;
  out.stereo = NoteWithSend(type, 127);
  const std::vector<float> dry = NoteWithSend(type, 0);
  for (size_t i = 0; i < out.stereo.size(); ++i) out.stereo[i] -= dry[i];
  out.releaseFrame = 70 * kMs * kRate / 1'000'000'000;
  return out;
}

// Seconds from the release until the level of 20 ms windows stays 50 dB under the loudest.
double RingSeconds(const Ringing& r) {
  const size_t window = kRate / 50;
  std::vector<double> energy;
  for (size_t f = 0; f + window <= r.stereo.size() / 2; f += window) {
    double sum = 0;
    for (size_t i = 2 * f; i < 2 * (f + window); ++i) sum += double(r.stereo[i]) * r.stereo[i];
    energy.push_back(sum);
  }
  const double loudest = *std::max_element(energy.begin(), energy.end());
  size_t last = 0;
  for (size_t w = 0; w < energy.size(); ++w) {
    if (energy[w] > loudest * 1e-5) last = w;
  }
  return double(int64_t((last + 1) * window) - r.releaseFrame) / kRate;
}

// Samples of the tail from `fromMs` to `toMs` after the release.
std::pair<size_t, size_t> Tail(const Ringing& r, int fromMs = 100, int toMs = 600) {
  return {size_t(2 * (r.releaseFrame + kRate * fromMs / 1000)),
          size_t(2 * (r.releaseFrame + kRate * toMs / 1000))};
}

// How bright a stretch of the tail is: the energy of its sample-to-sample differences against
// its own (a first-order high-pass against the whole).
double BrightnessOf(const Ringing& r, int fromMs, int toMs) {
  const auto [from, to] = Tail(r, fromMs, toMs);
  double whole = 0, high = 0;
  for (size_t i = from + 2; i < to; ++i) {
    whole += double(r.stereo[i]) * r.stereo[i];
    const double step = double(r.stereo[i]) - r.stereo[i - 2];
    high += step * step;
  }
  return high / whole;
}

// How bright the tail stays as it dies away: the brightness of its later part against that of
// its start. A damped room darkens fast; a plate keeps its treble.
double Brightness(const Ringing& r) {
  return BrightnessOf(r, 500, 800) / BrightnessOf(r, 50, 250);
}

// How alike the two channels of the tail are: 1 for a narrow image, lower for a wider one.
double Correlation(const Ringing& r) {
  const auto [from, to] = Tail(r);
  double lr = 0, ll = 0, rr = 0;
  for (size_t i = from; i + 1 < to; i += 2) {
    lr += double(r.stereo[i]) * r.stereo[i + 1];
    ll += double(r.stereo[i]) * r.stereo[i];
    rr += double(r.stereo[i + 1]) * r.stereo[i + 1];
  }
  return lr / std::sqrt(ll * rr);
}

TEST(GsEffectMeaning, ReverbTypesSoundAsTheyAreNamed) {
  const char* const names[kReverbs] = {"Room 1", "Room 2", "Room 3", "Hall 1",
                                       "Hall 2", "Plate",  "Delay",  "Panning Delay"};
  double ring[kReverbs], bright[kReverbs], alike[kReverbs];
  for (int type = 0; type < kReverbs; ++type) {
    const Ringing r = ReverbOf(type);
    ring[type] = RingSeconds(r);
    bright[type] = Brightness(r);
    alike[type] = Correlation(r);
  }
  // Larger spaces ring longer: the rooms in their order, every room before any hall, the
  // second hall the longer; the delays' repeats ring longer than any room.
  EXPECT_LT(ring[Room1], ring[Room2]);
  EXPECT_LT(ring[Room2], ring[Room3]);
  EXPECT_LT(ring[Room3], ring[Hall1]);
  EXPECT_LT(ring[Hall1], ring[Hall2]);
  for (int delay : {Delay, PanningDelay}) EXPECT_GT(ring[delay], ring[Room3]) << names[delay];
  // A plate is a bright sound: brighter than every other type.
  for (int type = 0; type < kReverbs; ++type) {
    if (type != Plate) {
      EXPECT_GT(bright[Plate], bright[type]) << names[type];
    }
  }
  // The panning delay throws its repeats from side to side: the widest image of all; the
  // plain delay keeps them narrower than the rooms and halls.
  for (int type = 0; type < kReverbs; ++type) {
    if (type != PanningDelay) {
      EXPECT_LT(alike[PanningDelay], alike[type]) << names[type];
    }
  }
  for (int type : {Room1, Room2, Room3, Hall1, Hall2}) {
    EXPECT_GT(alike[Delay], alike[type]) << names[type];
  }
}

// The chorus as FluidSynth holds it after the macro: a bank of delays swept by up to
// `delayMs` (its depth) at `speedHz`.
struct ChorusState {
  int voices;
  double level, speedHz, delayMs;
};

ChorusState ChorusAfter(EmbeddedSynth& synth, int type) {
  // From another type first, so that an ignored message cannot pass.
  for (int t : {(type + 3) % kChoruses, type}) {
    synth.Send(Macro(0x38, t));
    std::vector<float> buffer(2 * 1024);
    synth.Render(buffer.data(), 1024);
  }
  ChorusState state{};
  fluid_synth_get_chorus_group_nr(synth.Fluid(), 0, &state.voices);
  fluid_synth_get_chorus_group_level(synth.Fluid(), 0, &state.level);
  fluid_synth_get_chorus_group_speed(synth.Fluid(), 0, &state.speedHz);
  fluid_synth_get_chorus_group_depth(synth.Fluid(), 0, &state.delayMs);
  return state;
}

TEST(GsEffectMeaning, ChorusTypesAreTheDelaysTheirNamesSay) {
  EmbeddedSynth synth{SynthOptions{"", kRate, 0}};
  ASSERT_TRUE(synth.WaitLoaded()) << synth.Error();
  synth.StartClock(0);
  ChorusState c[kChoruses];
  for (int type = 0; type < kChoruses; ++type) c[type] = ChorusAfter(synth, type);
  const char* const names[kChoruses] = {
      "Chorus 1",        "Chorus 2", "Chorus 3",    "Chorus 4",
      "Feedback Chorus", "Flanger",  "Short Delay", "Short Delay Feedback"};
  for (int type = 0; type < kChoruses; ++type) {
    SCOPED_TRACE(names[type]);
    EXPECT_GE(c[type].voices, 1);
    EXPECT_GT(c[type].level, 0);
    // A chorus is a delay of a few milliseconds swept a few times a second at most.
    EXPECT_GT(c[type].speedHz, 0);
    EXPECT_LE(c[type].speedHz, 1.0);
    if (type <= FeedbackChorus) {
      EXPECT_GE(c[type].delayMs, 3.0);
      EXPECT_LE(c[type].delayMs, 15.0);
    }
  }
  // Chorus 1 to 4, the gentlest first: each sweeps at least as deep as the one before.
  for (int type = Chorus2; type <= Chorus4; ++type) {
    EXPECT_GE(c[type].delayMs, c[type - 1].delayMs) << names[type];
  }
  EXPECT_GT(c[Chorus4].delayMs, c[Chorus1].delayMs);
  // The flanger: the shortest delay, of a millisecond or two.
  EXPECT_LE(c[Flanger].delayMs, 3.0);
  for (int type = 0; type < kChoruses; ++type) {
    if (type != Flanger) {
      EXPECT_LT(c[Flanger].delayMs, c[type].delayMs) << names[type];
    }
  }
  // The short delays: the longest delays, tens of milliseconds, and the slowest sweeps of
  // all (barely modulated: a repeat, not a chorus).
  for (int delay : {ShortDelay, ShortDelayFeedback}) {
    SCOPED_TRACE(names[delay]);
    EXPECT_GE(c[delay].delayMs, 15.0);
    EXPECT_LE(c[delay].delayMs, 60.0);
    for (int type = Chorus1; type <= Flanger; ++type) {
      EXPECT_GT(c[delay].delayMs, c[type].delayMs) << names[type];
      EXPECT_LT(c[delay].speedHz, c[type].speedHz) << names[type];
    }
  }
  // Feedback gives more of the effect than the same type without it.
  EXPECT_GT(c[ShortDelayFeedback].level, c[ShortDelay].level);
  for (int type = Chorus1; type <= Chorus4; ++type) {
    EXPECT_GT(c[FeedbackChorus].level, c[type].level) << names[type];
  }
}

}  // namespace
}  // namespace pc
