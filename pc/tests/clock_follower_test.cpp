// The clock follower on its own: clocks with their times in, interrupt deadlines and transport
// out, as the timer thread and the script driver drive it.
#include "pc/clock_follower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace pc {
namespace {

constexpr int64_t kIdlePeriodNs = 27'465'820;  // the editor's programmed interrupt

struct Fired {
  int64_t deadlineNs;
  FollowEvent event;
};

// Drives a follower as the timer does: before each message, the interrupts due by its time
// fire; each interrupt's "handler" takes its event and says the row lasts `ticks` interrupts.
class Rig {
 public:
  explicit Rig(uint8_t ticks = 6) : ticks_(ticks) { follower.Reset(0, kIdlePeriodNs); }

  void Hear(uint8_t status, int64_t timeNs, uint8_t low = 0, uint8_t high = 0) {
    RunUntil(timeNs);
    MidiRealtimeEvent event;
    event.timeNs = timeNs;
    event.status = status;
    event.data = {low, high};
    follower.Hear(event);
  }
  void RunUntil(int64_t timeNs) {
    while (follower.NextInterruptNs() <= timeNs) {
      const int64_t deadline = follower.NextInterruptNs();
      follower.Fire(deadline);
      fired.push_back({deadline, follower.TakeEvent()});
      follower.SetRowTicks(ticks_);
      follower.SetPlaying(playing);
      follower.Fired();
    }
  }
  // The interrupt that brought `event` (the last such), or -1.
  int IndexOf(FollowEvent event) const {
    for (int i = int(fired.size()) - 1; i >= 0; --i)
      if (fired[size_t(i)].event == event) return i;
    return -1;
  }

  ClockFollower follower;
  std::vector<Fired> fired;
  bool playing = false;  // what the program says at each interrupt

 private:
  uint8_t ticks_;
};

// The ideal clock times of a run starting at `startNs`, the tempo going from `bpm` to `bpmEnd`
// evenly over the first `rampClocks` clocks and staying there.
std::vector<double> IdealClocks(double startNs, int count, double bpm, double bpmEnd = 0,
                                int rampClocks = 1) {
  if (bpmEnd == 0) bpmEnd = bpm;
  std::vector<double> times;
  double t = startNs;
  for (int k = 0; k < count; ++k) {
    const double along = std::min(1.0, double(k) / rampClocks);
    t += 60e9 / ((bpm + (bpmEnd - bpm) * along) * 24);
    times.push_back(t);
  }
  return times;
}

// Sends the clocks, each moved by up to `jitterNs` either way, with a Start after the first
// `startAfter` of them; returns the index of the clock the Start counts from.
int SendWithStart(Rig& rig, const std::vector<double>& ideal, double jitterNs, int startAfter,
                  unsigned seed = 7) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> offset(-jitterNs, jitterNs);
  for (size_t k = 0; k < ideal.size(); ++k) {
    const int64_t t = int64_t(ideal[k] + (jitterNs > 0 ? offset(random) : 0.0));
    rig.Hear(kMidiClock, t);
    if (int(k) == startAfter - 1) rig.Hear(kMidiStart, t + 1000);
  }
  return startAfter;
}

struct RowErrors {
  double maxAbsMs = 0;       // the largest row onset's distance from its ideal clock
  double intervalRmsMs = 0;  // the rows' lengths against the ideal, root mean square
  int rows = 0;
};

// The rows from the Start on (each `ticks` interrupts, starting on clock `first`), skipping
// those in the first `skipRows`, against the ideal clocks.
RowErrors Measure(const Rig& rig, const std::vector<double>& ideal, int first, int ticks,
                  int skipRows) {
  RowErrors errors;
  const int start = rig.IndexOf(FollowEvent::Start);
  EXPECT_GE(start, 0);
  double sumSquares = 0;
  int intervals = 0;
  for (int r = skipRows;; ++r) {
    const size_t at = size_t(start + r * ticks);
    const size_t clock = size_t(first + 6 * r);
    if (at + size_t(ticks) >= rig.fired.size() || clock + 6 >= ideal.size()) break;
    const double error = (rig.fired[at].deadlineNs - ideal[clock]) / 1e6;
    errors.maxAbsMs = std::max(errors.maxAbsMs, std::abs(error));
    const double length =
        double(rig.fired[at + size_t(ticks)].deadlineNs - rig.fired[at].deadlineNs);
    const double interval = (length - (ideal[clock + 6] - ideal[clock])) / 1e6;
    sumSquares += interval * interval;
    ++intervals;
    ++errors.rows;
  }
  errors.intervalRmsMs = intervals ? std::sqrt(sumSquares / intervals) : 0;
  return errors;
}

// A clock jittering by +-1 ms (a row's length then by up to 2 ms, 0.8 ms root mean square)
// reaches the rows smoothed: each row within a millisecond of its clock, and the rows' lengths
// steady to a fraction of the clock's jitter; no drift over a few minutes; at every speed.
TEST(ClockFollower, RowsKeepTheClockThroughJitter) {
  struct Case {
    double bpm;
    uint8_t ticks;
  };
  for (const Case c :
       {Case{90, 6}, Case{120, 6}, Case{173.2, 6}, Case{120, 4}, Case{173.2, 7}, Case{90, 3}}) {
    SCOPED_TRACE(testing::Message() << c.bpm << " BPM, speed " << int(c.ticks));
    Rig rig(c.ticks);
    const std::vector<double> ideal = IdealClocks(1e8, 24 * 4 * 60, c.bpm);
    const int first = SendWithStart(rig, ideal, 1e6, 96, unsigned(c.bpm * 10) + c.ticks);
    // The first two beats after the start are the loop's settling. Unsmoothed, the rows would
    // be up to 1 ms off and their lengths 0.67 ms root mean square.
    const RowErrors errors = Measure(rig, ideal, first, c.ticks, 8);
    EXPECT_GT(errors.rows, 800);
    EXPECT_LT(errors.maxAbsMs, 0.8);
    EXPECT_LT(errors.intervalRmsMs, 0.35);
  }
}

// Without jitter the rows fall on their clocks to the microsecond, whatever the speed: a row
// of `speed` interrupts spans six clocks exactly.
TEST(ClockFollower, ARowOfAnySpeedSpansSixClocks) {
  for (uint8_t ticks : {1, 2, 4, 5, 6, 7, 11, 15}) {
    SCOPED_TRACE(int(ticks));
    Rig rig(ticks);
    const std::vector<double> ideal = IdealClocks(0, 24 * 16, 120);
    const int first = SendWithStart(rig, ideal, 0, 60);
    const RowErrors errors = Measure(rig, ideal, first, ticks, 0);
    EXPECT_GT(errors.rows, 40);
    EXPECT_LT(errors.maxAbsMs, 0.001);
  }
}

// A tempo ramp is followed: from 120 to 150 BPM over two bars and from 173.2 down to 90 over
// eight, each row stays within a few milliseconds of its clock (a follower that kept the
// tempo it had would be a whole row off by the ramp's end), and settles after it.
TEST(ClockFollower, FollowsATempoRamp) {
  struct Case {
    double from, to;
    int rampClocks;
  };
  for (const Case c : {Case{120, 150, 192}, Case{173.2, 90, 768}}) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    Rig rig;
    const std::vector<double> steady = IdealClocks(0, 96, c.from);
    std::vector<double> ideal = steady;
    for (double t : IdealClocks(steady.back(), c.rampClocks + 960, c.from, c.to, c.rampClocks))
      ideal.push_back(t);
    const int first = SendWithStart(rig, ideal, 1e6, 96);
    const RowErrors all = Measure(rig, ideal, first, 6, 8);
    EXPECT_LT(all.maxAbsMs, 3.0);
    const RowErrors after = Measure(rig, ideal, first, 6, (c.rampClocks + 288) / 6);
    EXPECT_LT(after.maxAbsMs, 0.8);
  }
}

TEST(ClockFollower, StartAndContinueComeWithTheFirstClockAfterThem) {
  Rig rig;
  const std::vector<double> ideal = IdealClocks(0, 200, 120);
  for (int k = 0; k < 100; ++k) rig.Hear(kMidiClock, int64_t(ideal[size_t(k)]));
  // Start half a clock after clock 99: it is the next clock's interrupt that brings it.
  rig.Hear(kMidiStart, int64_t(ideal[99] + 10e6));
  EXPECT_EQ(rig.IndexOf(FollowEvent::Start), -1);
  EXPECT_TRUE(rig.follower.Running());
  rig.Hear(kMidiClock, int64_t(ideal[100]));
  rig.RunUntil(int64_t(ideal[100]) + 1);
  ASSERT_GE(rig.IndexOf(FollowEvent::Start), 0);
  EXPECT_NEAR(double(rig.fired[size_t(rig.IndexOf(FollowEvent::Start))].deadlineNs), ideal[100],
              0.05e6);

  // Stop comes at once, between clocks, not with the next clock.
  rig.Hear(kMidiStop, int64_t(ideal[100] + 3e6));
  rig.RunUntil(int64_t(ideal[100] + 3e6));
  ASSERT_GE(rig.IndexOf(FollowEvent::Stop), 0);
  EXPECT_EQ(rig.fired[size_t(rig.IndexOf(FollowEvent::Stop))].deadlineNs,
            int64_t(ideal[100] + 3e6));
  EXPECT_FALSE(rig.follower.Running());

  // The song position is kept for the Continue, and handed over once.
  rig.Hear(kMidiSongPosition, int64_t(ideal[100] + 5e6), 0x05, 0x02);  // 2 x 128 + 5
  rig.Hear(kMidiContinue, int64_t(ideal[100] + 6e6));
  rig.Hear(kMidiClock, int64_t(ideal[101]));
  rig.RunUntil(int64_t(ideal[101]) + 1);
  const int resumed = rig.IndexOf(FollowEvent::Continue);
  ASSERT_GE(resumed, 0);
  EXPECT_NEAR(double(rig.fired[size_t(resumed)].deadlineNs), ideal[101], 0.05e6);
  EXPECT_EQ(rig.follower.TakeSongPosition(), std::optional<uint32_t>(261));
  EXPECT_EQ(rig.follower.TakeSongPosition(), std::nullopt);
}

// A Start before any clock waits for the first: the interrupts meanwhile keep the idle period.
TEST(ClockFollower, AStartBeforeAnyClockWaitsForTheFirst) {
  Rig rig;
  rig.Hear(kMidiStart, 5'000'000);
  rig.RunUntil(200'000'000);
  EXPECT_EQ(rig.IndexOf(FollowEvent::Start), -1);
  ASSERT_GE(rig.fired.size(), 7u);
  EXPECT_EQ(rig.fired[1].deadlineNs - rig.fired[0].deadlineNs, kIdlePeriodNs);
  rig.Hear(kMidiClock, 210'000'000);
  rig.RunUntil(210'000'000);
  ASSERT_GE(rig.IndexOf(FollowEvent::Start), 0);
  EXPECT_EQ(rig.fired.back().deadlineNs, 210'000'000);
}

// Without a clock for two seconds the clock is lost, not before; the first clock back brings
// ClockBack with the clock after it, and the interrupts are on the new clock's phase.
TEST(ClockFollower, AClockGoneTwoSecondsIsLostAndItsReturnIsSaid) {
  Rig rig;
  const std::vector<double> ideal = IdealClocks(0, 300, 120);
  SendWithStart(rig, ideal, 0, 96);
  const double last = ideal.back();
  rig.RunUntil(int64_t(last + 1.9e9));
  EXPECT_FALSE(rig.follower.ClockLost());
  rig.RunUntil(int64_t(last + 2.1e9));
  EXPECT_TRUE(rig.follower.ClockLost());
  // Back a third of a clock off the old phase.
  const double period = 60e9 / (120 * 24);
  const double back = last + 3e9 + period / 3;
  rig.Hear(kMidiClock, int64_t(back));
  EXPECT_FALSE(rig.follower.ClockLost());
  rig.Hear(kMidiClock, int64_t(back + period));
  rig.RunUntil(int64_t(back + period));
  const int returned = rig.IndexOf(FollowEvent::ClockBack);
  ASSERT_GE(returned, 0);
  EXPECT_NEAR(double(rig.fired[size_t(returned)].deadlineNs), back + period, 0.05e6);
}

// While the program plays, a clock that stops leaves the interrupts at most a row's clocks
// ahead of it; the next waits for the loss two seconds after the last clock. Stopped, the
// interrupts go on at the last tempo (they drive more than the rows).
TEST(ClockFollower, WhilePlayingTheInterruptsWaitForALateClock) {
  for (bool playing : {true, false}) {
    SCOPED_TRACE(playing);
    Rig rig;
    rig.playing = playing;
    const std::vector<double> ideal = IdealClocks(0, 200, 120);
    SendWithStart(rig, ideal, 0, 96);
    const double last = ideal.back();
    const size_t before = rig.fired.size();
    rig.RunUntil(int64_t(last + 1.9e9));
    if (playing) {
      // One a clock up to the sixth after the last heard.
      ASSERT_EQ(rig.fired.size() - before, size_t(ClockFollower::kMaxLeadClocks));
      EXPECT_NEAR(double(rig.fired.back().deadlineNs), ideal.back() + 6 * 60e9 / (120 * 24), 1e3);
      rig.RunUntil(int64_t(last + 2.1e9));
      ASSERT_GT(rig.fired.size(), before + ClockFollower::kMaxLeadClocks);
      EXPECT_EQ(rig.fired[before + ClockFollower::kMaxLeadClocks].deadlineNs,
                int64_t(last) + ClockFollower::kLostAfterNs + 1);
      EXPECT_TRUE(rig.follower.ClockLost());
    } else {
      EXPECT_GT(rig.fired.size() - before, 80u);
    }
  }
}

// Clocks lost on the way (a short dropout) are counted: the rows after it are on their beat.
TEST(ClockFollower, ADropoutKeepsTheRowsOnTheBeat) {
  Rig rig;
  rig.playing = true;
  const std::vector<double> ideal = IdealClocks(0, 600, 120);
  for (size_t k = 0; k < ideal.size(); ++k) {
    if (k >= 300 && k < 305) continue;  // five clocks never arrive
    rig.Hear(kMidiClock, int64_t(ideal[k]));
    if (k == 95) rig.Hear(kMidiStart, int64_t(ideal[k]) + 1000);
  }
  const RowErrors errors = Measure(rig, ideal, 96, 6, 8);
  EXPECT_GT(errors.rows, 70);
  EXPECT_LT(errors.maxAbsMs, 0.5);
}

}  // namespace
}  // namespace pc
