// MIDI from an ALSA sequencer port through RtMidi: its channel messages go into the machine's
// MIDI input queue, stamped with their arrival on the machine's clock. A port named by the user
// is watched: when it goes away the notices say so, and when a port of that name starts it is
// read again.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pc/host_notices.h"
#include "pc/midi_input.h"
#include "pc/sound/alsa_port_watch.h"

class RtMidiIn;

namespace pc {

class AlsaMidiSource {
 public:
  // Opens the port named exactly `source`, else the first whose name contains it; an empty
  // `source` opens a virtual port "notewright" for others to connect to. Null with `problem`
  // set when there is no sequencer (as on a machine without /dev/snd/seq) or no port matches.
  // With a source, `notices` hears MidiInGone when its port exits and MidiInBack when a port of
  // that name has been opened again.
  static std::unique_ptr<AlsaMidiSource> Open(const std::string& source, int64_t machineStartNs,
                                              MidiInQueue& queue, std::string& problem,
                                              HostNotices* notices = nullptr);
  ~AlsaMidiSource();
  AlsaMidiSource(const AlsaMidiSource&) = delete;
  AlsaMidiSource& operator=(const AlsaMidiSource&) = delete;

  std::string PortName() const;

 private:
  AlsaMidiSource(MidiInQueue& queue, int64_t machineStartNs);
  // RtMidi's own reading thread, which may wait: it tells the queue's waker itself.
  static void Arrived(double deltaSeconds, std::vector<unsigned char>* message, void* self);
  // The watcher's: the port of the source's name opened again; its name, or "".
  std::string Reopen();
  // The machine time of a message from RtMidi's time since the one before it: the clock and
  // transport are followed by the sequencer's event times, not by when this thread woke.
  int64_t EventTimeNs(double deltaSeconds);

  MidiInQueue& queue_;
  int64_t machineStartNs_ = 0;
  std::string source_;
  std::unique_ptr<RtMidiIn> in_;
  mutable std::mutex nameMutex_;
  std::string portName_;  // guarded by nameMutex_ once the watcher runs
  // RtMidi's reading thread's own: the sequencer time its messages are followed by.
  bool timeAnchored_ = false;
  double queueSeconds_ = 0;
  int64_t anchorNs_ = 0;
  AlsaPortWatch watch_;
};

}  // namespace pc
