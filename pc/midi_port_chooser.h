// The MIDI ports as the editor's ports window meets them: the list of this computer's outputs
// and inputs with the ones in use marked, and the switch of either while the program runs.
// The sound devices implement it (pc/sound); the run loop hands it to the program through the
// machine; a test hands the program a stand-in.
#pragma once

#include <string>
#include <vector>

namespace pc {

struct MidiPortEntry {
  bool output = true;  // a destination of the program's MIDI; false: a source it could read
  std::string kind;    // "synth", "jack", "alsa"
  std::string name;    // as `notewright ports` shows it
  // What NOTEWRIGHT_MIDI_OUT (for an output) or NOTEWRIGHT_MIDI_IN (for an input) says to
  // choose exactly this port: "synth", "jack:NAME", "alsa:NAME".
  std::string setting;
  bool inUse = false;
};

class MidiPortChooser {
 public:
  // Every output, then every input. Asks a running JACK server and the ALSA sequencer, with
  // the interrupt lock let go meanwhile when the main flow calls it.
  virtual std::vector<MidiPortEntry> ListPorts() = 0;
  // Sends the MPU-401 interfaces' MIDI to the output `setting` names from now on. Called from
  // the main flow, which holds the interrupt lock; the lock is let go while ports open and
  // close, and held while the interfaces change over, so no message is ever split between two
  // outputs. What was sent before has left through the old output first. "" when the new
  // output took over, else why not (the old one then stays or, if it cannot be had again,
  // the MIDI goes nowhere).
  virtual std::string SwitchOutput(const std::string& setting) = 0;
  // Reads MIDI from the input `setting` names from now on: true when it does; false when it
  // cannot be had (the old input then stays, if it can be had again). Called from the main
  // flow, which holds the interrupt lock; the lock is let go while ports open and close.
  virtual bool SwitchInput(const std::string& setting) = 0;

 protected:
  ~MidiPortChooser() = default;
};

}  // namespace pc
