// Test support: a real-time machine on a host session whose MIDI goes to (and, when one is
// named, comes from) JACK ports, its devices started as the program starts them and the calling
// thread its main flow.
#pragma once

#include <string>

#include "pc/host/host_session.h"
#include "pc/machine.h"

namespace timing {

// The session's options for MIDI to `midiOut` (and from `midiIn`) and no audio.
pc::SoundOptions JackMidiOptions(const std::string& midiOut, const std::string& midiIn = "");

struct RealTimeJackSession {
  explicit RealTimeJackSession(const std::string& midiOut, const std::string& midiIn = "");

  std::string problems;  // what the devices said as they started, a line each
  pc::HostSession session;
  pc::Machine& machine;
};

}  // namespace timing
