// What the host has to tell the user while the program runs, such as a MIDI port that went away
// and came back. A device posts it from any thread without waiting; the editor takes it at its
// timer interrupt and shows it on the player's message line. Only the newest is kept: a port
// that went and came back before the editor looked is simply back.
#pragma once

#include <atomic>
#include <cstdint>

namespace pc {

enum class HostNotice : uint8_t {
  None,
  MidiOutGone,  // the MIDI output's port went away: the music plays on, into nowhere
  MidiOutBack,  // the port of that name is there again and takes the MIDI
};

class HostNotices {
 public:
  void Post(HostNotice notice) { pending_.store(uint8_t(notice), std::memory_order_release); }
  // The newest notice not yet taken, or None.
  HostNotice Take() { return HostNotice(pending_.exchange(0, std::memory_order_acq_rel)); }

 private:
  std::atomic<uint8_t> pending_{0};
};

}  // namespace pc
