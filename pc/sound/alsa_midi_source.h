// MIDI from an ALSA sequencer port through RtMidi: its channel messages go into the machine's
// MIDI input queue, stamped with their arrival on the machine's clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/midi_input.h"

class RtMidiIn;

namespace pc {

class AlsaMidiSource {
 public:
  // Opens the port named exactly `source`, else the first whose name contains it; an empty
  // `source` opens a virtual port "notewright" for others to connect to. Null with `problem`
  // set when there is no sequencer (as on a machine without /dev/snd/seq) or no port matches.
  static std::unique_ptr<AlsaMidiSource> Open(const std::string& source, int64_t machineStartNs,
                                              MidiInQueue& queue, std::string& problem);
  ~AlsaMidiSource();
  AlsaMidiSource(const AlsaMidiSource&) = delete;
  AlsaMidiSource& operator=(const AlsaMidiSource&) = delete;

  std::string PortName() const { return portName_; }

 private:
  AlsaMidiSource(MidiInQueue& queue, int64_t machineStartNs);
  // RtMidi's own reading thread, which may wait: it tells the queue's waker itself.
  static void Arrived(double deltaSeconds, std::vector<unsigned char>* message, void* self);
  // The machine time of a message from RtMidi's time since the one before it: the clock and
  // transport are followed by the sequencer's event times, not by when this thread woke.
  int64_t EventTimeNs(double deltaSeconds);

  MidiInQueue& queue_;
  int64_t machineStartNs_ = 0;
  std::unique_ptr<RtMidiIn> in_;
  std::string portName_;
  bool timeAnchored_ = false;
  double queueSeconds_ = 0;
  int64_t anchorNs_ = 0;
};

}  // namespace pc
