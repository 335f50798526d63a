// What the host has to tell the user while the program runs, such as a MIDI port that went away
// and came back. A device posts it from any thread without waiting; the editor takes it at its
// timer interrupt and shows it on the player's message line. Only the newest of each port is
// kept: a port that went and came back before the editor looked is simply back; the output's
// and the input's news are kept apart, so that one never hides the other (a USB device that
// is both, unplugged).
#pragma once

#include <atomic>
#include <cstdint>

namespace pc {

enum class HostNotice : uint8_t {
  None,
  MidiOutGone,  // the MIDI output's port went away: the music plays on, into nowhere
  MidiOutBack,  // the port of that name is there again and takes the MIDI
  MidiInGone,   // the MIDI input's port went away: the notes it held are released
  MidiInBack,   // the port of that name is there again and is read
};

class HostNotices {
 public:
  void Post(HostNotice notice) { SlotOf(notice).store(uint8_t(notice), std::memory_order_release); }
  // The newest notice of the output not yet taken, else the input's, or None.
  HostNotice Take() {
    uint8_t notice = output_.exchange(0, std::memory_order_acq_rel);
    if (notice == 0) notice = input_.exchange(0, std::memory_order_acq_rel);
    return HostNotice(notice);
  }

 private:
  std::atomic<uint8_t>& SlotOf(HostNotice notice) {
    return notice == HostNotice::MidiInGone || notice == HostNotice::MidiInBack ? input_ : output_;
  }
  std::atomic<uint8_t> output_{0};
  std::atomic<uint8_t> input_{0};
};

}  // namespace pc
