/*
 * Builds a non-deterministic machine with JACK MIDI and no audio, starting its devices before the
 * caller becomes the main flow.
 */
#include "tests/timing/jack_session.h"

namespace timing {
namespace {

pc::MachineConfig RealTime() {
  pc::MachineConfig config;
  config.deterministic = false;
  config.dos.echoToStdout = false;
  return config;
}

}  // namespace

pc::SoundOptions JackMidiOptions(const std::string& midiOut, const std::string& midiIn) {
  pc::SoundOptions options;
  options.midiOut = midiOut;
  options.midiIn = midiIn;
  options.audio = false;
  return options;
}

// The callback appends to `problems`, which is declared ahead of `session` and so exists before
// it.
RealTimeJackSession::RealTimeJackSession(const std::string& midiOut, const std::string& midiIn)
    : session(RealTime(), [this](const std::string& line) { problems += line + "\n"; }),
      machine(session.machine()) {
  session.StartDevices(JackMidiOptions(midiOut, midiIn));
  machine.EnterMainFlow();
}

}  // namespace timing
