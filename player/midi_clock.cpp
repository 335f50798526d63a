#include "player/midi_clock.h"

#include <algorithm>

#include "pc/timer.h"
#include "player/timer_program.h"

namespace player {

// A row lasts `speed` interrupts and carries six clocks, so one clock lasts speed/6 of an
// interrupt: counted in sixths of an interrupt, the clock steps `speed` sixths and an interrupt
// spans six. Each interrupt sends the clocks that fall before the next one, each stamped its
// sixths after the interrupt's deadline (at speed 6 one on every deadline, at speed 4 one on
// the deadline, one two thirds on, and so on). The stamps are computed from the deadline of
// each interrupt, which itself counts from the timer's start, so no rounding is carried from
// clock to clock: the clock cannot drift from the rows.
void MidiClock::Interrupt(uint8_t speed) {
  if (!on) return;
  const int step = std::max<int>(speed, 1);
  for (; nextSixth_ < kClocksPerRow; nextSixth_ += step) {
    const int64_t later =
        followedInterruptNs > 0
            ? (nextSixth_ * followedInterruptNs + kClocksPerRow / 2) / kClocksPerRow
            : LaterNs(nextSixth_);
    port_.WriteLater(kClock, later);
  }
  nextSixth_ -= kClocksPerRow;
}

int64_t MidiClock::LaterNs(int sixth) {
  // Rounded to the nearest nanosecond.
  const int64_t numerator = int64_t(sixth) * kFastDivisor * 1'000'000'000;
  const int64_t denominator = int64_t(kClocksPerRow) * pc::kTimerClockHz;
  return (numerator + denominator / 2) / denominator;
}

void MidiClock::Started(bool fromTheTop, uint32_t songRow) {
  songRow_ = songRow;
  if (on) pending_ = fromTheTop ? Pending::Start : Pending::Continue;
}

void MidiClock::Continued() {
  if (on) pending_ = Pending::Continue;
}

void MidiClock::Stopped() {
  // A start whose first row never came has told the receiver nothing to stop.
  pending_ = Pending::None;
  if (!running_) return;
  running_ = false;
  if (on) port_.WriteByte(kStop);
}

void MidiClock::Switch(bool turnOn, bool playing) {
  if (turnOn == on) return;
  if (!turnOn) {
    Stopped();
    on = false;
    return;
  }
  on = true;
  if (playing) Continued();
}

void MidiClock::Row() {
  if (on) {
    // The row starts on a clock: a receiver counts beats from the first clock after Start or
    // Continue, and a row shortened by fast-forward does not shift the rows after it.
    nextSixth_ = 0;
    if (pending_ == Pending::Start) port_.WriteByte(kStart);
    if (pending_ == Pending::Continue) {
      SendSongPosition();
      port_.WriteByte(kContinue);
    }
    if (pending_ != Pending::None) running_ = true;
    pending_ = Pending::None;
  }
  ++songRow_;
}

void MidiClock::SendSongPosition() {
  // In sixteenths, which are rows: a beat is four rows. Beyond the last position the receiver
  // is told the last.
  const uint32_t position = std::min(songRow_, kLastSongPosition);
  port_.WriteByte(kSongPosition);
  port_.WriteByte(uint8_t(position & 0x7F));
  port_.WriteByte(uint8_t(position >> 7));
}

}  // namespace player
