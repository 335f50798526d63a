#include "pc/clock_follower.h"

#include <algorithm>
#include <cmath>

namespace pc {
namespace {

// A second-order delay-locked loop, whose bandwidth is one cycle in kSmoothingClocks clocks:
// its phase gain and period gain for a critically damped loop.
constexpr double kOmega = 2 * 3.14159265358979323846 / ClockFollower::kSmoothingClocks;
constexpr double kPhaseGain = 1.4142135623730951 * kOmega;
constexpr double kPeriodGain = kOmega * kOmega;

}  // namespace

void ClockFollower::Reset(int64_t nowNs, int64_t idlePeriodNs) {
  *this = ClockFollower{};
  idlePeriodNs_ = std::max<int64_t>(idlePeriodNs, 1);
  // Until a clock says otherwise, one interrupt a clock at the idle rate: the first clock's
  // guess at the tempo.
  period_ = double(idlePeriodNs_);
  lastClockNs_ = nowNs;
  lastDeadlineNs_ = nowNs;
}

void ClockFollower::Hear(const MidiRealtimeEvent& event) {
  switch (event.status) {
    case kMidiClock:
      HearClock(event.timeNs);
      return;
    case kMidiStart:
      running_ = true;
      songPosition_.reset();  // Start is the top of the song
      Schedule(FollowEvent::Start);
      return;
    case kMidiContinue:
      running_ = true;
      Schedule(FollowEvent::Continue);
      return;
    case kMidiStop:
      running_ = false;
      // At once, and in place of a start that has not come yet.
      pending_ = FollowEvent::Stop;
      pendingNow_ = true;
      pendingNowNs_ = event.timeNs;
      return;
    case kMidiSongPosition:
      songPosition_ = uint32_t(event.data[0]) | uint32_t(event.data[1]) << 7;
      return;
    default:
      return;
  }
}

// Start and Continue take effect on the first clock after them: the interrupts move there, so
// that one falls on it and the rows count from it.
void ClockFollower::Schedule(FollowEvent event) {
  pending_ = event;
  pendingNow_ = false;
  pendingUnits_ = heard_ * kUnitsPerClock;
  positionUnits_ = pendingUnits_;
}

void ClockFollower::HearClock(int64_t timeNs) {
  const double t = double(timeNs);
  lastClockNs_ = timeNs;
  if (!locked_) {
    // The first clock, or the first after a loss: the phase starts from it. After a loss the
    // tempo is likely the one before it, and the period is kept.
    const bool first = !everLocked_;
    everLocked_ = locked_ = true;
    t0_ = t;
    t1_ = t + period_;
    warmClocks_ = first ? 1 : kSmoothingClocks;
    firstNs_ = t;
    const int64_t clock = heard_++;
    if (lost_) {
      lost_ = false;
      if (pending_ == FollowEvent::None) {
        pending_ = FollowEvent::ClockBack;
        pendingNow_ = false;
        pendingUnits_ = heard_ * kUnitsPerClock;
      }
    }
    // The interrupts lock on: the one of an event waiting comes at once on this clock, else on
    // the next.
    if (pending_ != FollowEvent::None && !pendingNow_ && pendingUnits_ <= clock * kUnitsPerClock) {
      positionUnits_ = pendingUnits_;
    } else if (first || pending_ == FollowEvent::ClockBack) {
      positionUnits_ = heard_ * kUnitsPerClock;
    }
    return;
  }
  if (warmClocks_ < kSmoothingClocks) {
    // Too few clocks for the loop yet: their mean period, and each one where it came.
    ++warmClocks_;
    period_ = (t - firstNs_) / (warmClocks_ - 1);
    t0_ = t;
    t1_ = t + period_;
    ++heard_;
    return;
  }
  double error = t - t1_;
  // A clock three quarters of a period late is taken for the next one, a clock between
  // lost: a late one (a busy sender) is later than that only rarely, a lost one always.
  if (error > period_ * 3 / 4) {
    const double missing = std::floor(error / period_ + 0.5);
    if (missing > kMaxLeadClocks) {
      // A pause: the clock goes on from here, at the tempo it had.
      t0_ = t;
      t1_ = t + period_;
      ++heard_;
      return;
    }
    // Clocks lost on the way: the ones missing are counted, so the rows keep their place on
    // the master's beat.
    t1_ += missing * period_;
    heard_ += int64_t(missing);
    error -= missing * period_;
  }
  error = std::clamp(error, -period_ / 2, period_ / 2);
  t0_ = t1_;
  t1_ += period_ + kPhaseGain * error;
  period_ = std::max(period_ + kPeriodGain * error, 1.0);
  ++heard_;
}

double ClockFollower::TimeOfUnits(int64_t units) const {
  const double clock = double(units) / double(kUnitsPerClock);
  const double next = double(heard_);
  // Between the last clock heard and the next, on the smoothed line between them; beyond, on
  // the smoothed period.
  if (clock < next) return t0_ + (clock - (next - 1)) * (t1_ - t0_);
  return t1_ + (clock - next) * period_;
}

int64_t ClockFollower::NextInterruptNs() const {
  int64_t due;
  if (pending_ != FollowEvent::None && pendingNow_) {
    due = pendingNowNs_;
  } else if (!everLocked_) {
    due = lastDeadlineNs_ + idlePeriodNs_;
  } else if (playing_ && !lost_ &&
             positionUnits_ > (heard_ - 1 + kMaxLeadClocks) * kUnitsPerClock) {
    // Too far ahead of the clock: the next interrupt waits for it, or comes when it is lost.
    due = lastClockNs_ + kLostAfterNs + 1;
  } else {
    due = int64_t(std::llround(TimeOfUnits(positionUnits_)));
  }
  return std::max(due, lastDeadlineNs_);
}

void ClockFollower::Fire(int64_t deadlineNs) {
  lastDeadlineNs_ = deadlineNs;
  current_ = FollowEvent::None;
  advance_ = true;
  if (pending_ != FollowEvent::None) {
    if (pendingNow_) {
      // An interrupt of its own, off the grid: the next one keeps its place.
      current_ = pending_;
      pending_ = FollowEvent::None;
      pendingNow_ = false;
      advance_ = false;
    } else if (locked_ && positionUnits_ >= pendingUnits_) {
      // Only on a clock heard: a start before any clock waits for the first.
      current_ = pending_;
      pending_ = FollowEvent::None;
    }
  }
  if (!lost_ && deadlineNs - lastClockNs_ > kLostAfterNs) {
    lost_ = true;
    locked_ = false;
  }
}

void ClockFollower::Fired() {
  if (advance_) positionUnits_ += stepUnits_;
  advance_ = true;
}

FollowEvent ClockFollower::TakeEvent() {
  FollowEvent event = current_;
  current_ = FollowEvent::None;
  return event;
}

std::optional<uint32_t> ClockFollower::TakeSongPosition() {
  std::optional<uint32_t> position = songPosition_;
  songPosition_.reset();
  return position;
}

void ClockFollower::SetRowTicks(uint8_t ticks) {
  const int64_t rowTicks = std::clamp<int64_t>(ticks, 1, 15);
  stepUnits_ = kClocksPerRow * kUnitsPerClock / rowTicks;
}

int64_t ClockFollower::InterruptPeriodNs() const {
  if (!everLocked_) return idlePeriodNs_;
  return int64_t(std::llround(period_ * double(stepUnits_) / double(kUnitsPerClock)));
}

}  // namespace pc
