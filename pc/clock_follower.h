// Following an outside MIDI clock: the timer interrupts are placed on the incoming clock, six
// clocks a row (a row of `speed` interrupts spans six clocks whatever the speed), and the
// transport the clock's master sends is handed to the program with the interrupt it belongs to.
// A plain object without threads or clocks of its own: the timer thread (or, deterministic,
// the script driver) feeds it the messages with their times, asks it when the next interrupt
// is due and tells it when that interrupt fires. Nothing here allocates or waits.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/midi_realtime.h"

namespace pc {

// What the clock's master asked of the player, handed over with the interrupt where it takes
// effect: Start and Continue with the interrupt on the first clock after them (a receiver
// counts from that clock), Stop with an interrupt at once, ClockBack with the interrupt on the
// first clock after the clock came back from a loss.
enum class FollowEvent : uint8_t { None, Start, Continue, Stop, ClockBack };

class ClockFollower {
 public:
  static constexpr int kClocksPerRow = 6;
  // Without a clock for this long the clock is lost: the program holds its player.
  static constexpr int64_t kLostAfterNs = 2'000'000'000;
  // The smoothing, in clocks: the loop that places the interrupts answers a change of the
  // incoming clock's phase over about this many clocks (two beats). A clock jittering by
  // +-1 ms then leaves each row within 0.7 ms of its clock and the rows' lengths steady to a
  // quarter of a millisecond, while a tempo ramp of 30 BPM over two bars is followed within
  // about 2 ms; a loop of 24 clocks lets the rows be a whole millisecond off, one of 96 lags
  // such a ramp by over 4 ms. The first clocks are averaged plainly until there are this many.
  static constexpr int kSmoothingClocks = 48;
  // While the program plays, its interrupts run ahead of the last clock heard by at most this
  // many clocks (a row): enough for a clock late by its jitter or by the input's buffering,
  // and for a few clocks lost on the way, which are counted. A clock gone for longer stops the
  // rows there, so that they never run away from the master's beat, until it comes back or is
  // lost. A gap longer than this is a pause of the master: the clock then goes on from where
  // it paused, not from where it would have been.
  static constexpr int kMaxLeadClocks = 6;

  // Starts afresh (no clock heard yet) at machine time `nowNs`; until the first clock, the
  // interrupts keep `idlePeriodNs`, the timer's programmed period.
  void Reset(int64_t nowNs, int64_t idlePeriodNs);
  // The timer's programmed period changed (the program installed its rate).
  void SetIdlePeriodNs(int64_t idlePeriodNs) {
    idlePeriodNs_ = idlePeriodNs > 0 ? idlePeriodNs : 1;
  }

  // A clock or transport message, in the order heard.
  void Hear(const MidiRealtimeEvent& event);

  // The machine time at which the next interrupt is due (never before the last one).
  int64_t NextInterruptNs() const;
  // The interrupt due at `deadlineNs` fires now: its event, if any, becomes TakeEvent's, and
  // the loss of the clock is judged at its deadline.
  void Fire(int64_t deadlineNs);
  // After the interrupt's handler: the next interrupt's place on the clock.
  void Fired();

  // Inside the interrupt's handler. The event this interrupt brings (once).
  FollowEvent TakeEvent();
  // The song position heard since the last Start or Continue, in sixteenths (rows), once.
  std::optional<uint32_t> TakeSongPosition();
  // How many interrupts the coming row lasts (the speed in force, or fewer under
  // fast-forward): the interrupts after this one are spread over its six clocks.
  void SetRowTicks(uint8_t ticks);
  // Whether the program plays: only then do the interrupts wait for a late clock.
  void SetPlaying(bool playing) { playing_ = playing; }

  // No clock for kLostAfterNs (or none at all since Reset) at the last interrupt's deadline.
  bool ClockLost() const { return lost_; }
  // The smoothed period of one interrupt now, in ns (the idle period before any clock).
  int64_t InterruptPeriodNs() const;
  // Whether the master has started (Start or Continue) and not stopped since.
  bool Running() const { return running_; }

 private:
  // Positions on the clock are counted in 1/kUnitsPerClock of a clock: divisible by every
  // speed from 1 to 15, so that the interrupts of a row add up to its six clocks exactly.
  static constexpr int64_t kUnitsPerClock = 360360;

  void HearClock(int64_t timeNs);
  void Schedule(FollowEvent event);
  double TimeOfUnits(int64_t units) const;

  int64_t idlePeriodNs_ = 0;
  bool everLocked_ = false;  // a clock was heard since Reset
  bool locked_ = false;      // and the phase holds (no loss since)
  bool lost_ = false;
  bool running_ = false;
  bool playing_ = false;
  int64_t heard_ = 0;  // the index of the next clock to be heard
  int warmClocks_ = 0;
  double firstNs_ = 0;
  double t0_ = 0;      // the smoothed time of clock heard_ - 1
  double t1_ = 0;      // the predicted time of clock heard_
  double period_ = 0;  // the smoothed period of a clock
  int64_t lastClockNs_ = 0;

  int64_t positionUnits_ = 0;  // where on the clock the next interrupt falls
  int64_t stepUnits_ = kUnitsPerClock;
  int64_t lastDeadlineNs_ = 0;
  bool advance_ = true;  // the interrupt fired was on the grid, and the next steps on from it

  FollowEvent pending_ = FollowEvent::None;
  int64_t pendingUnits_ = 0;  // the place of the interrupt that brings it
  bool pendingNow_ = false;   // it comes with an interrupt at once (Stop)
  int64_t pendingNowNs_ = 0;
  FollowEvent current_ = FollowEvent::None;
  std::optional<uint32_t> songPosition_;
};

}  // namespace pc
