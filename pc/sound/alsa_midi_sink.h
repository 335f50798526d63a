// MIDI to an ALSA sequencer port through RtMidi. Send runs on the timer thread and must not
// block, so messages cross a lock-free queue to a sender thread that is woken at once and
// passes them on as soon as they arrive: they leave at their deadline as closely as the timer
// thread woke. A port named by the user is watched: when it goes away the music goes on into
// nowhere, and when a port of that name starts it is opened again.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "pc/host_notices.h"
#include "pc/midi.h"
#include "pc/sound/alsa_port_watch.h"
#include "pc/spsc_queue.h"

class RtMidiOut;

namespace pc {

class AlsaMidiSink : public MidiSink {
 public:
  // Opens the first output destination whose name contains `destination`, or a virtual port
  // "notewright" when it is empty. Null, with `problem` set, when there is no sequencer (no
  // /dev/snd/seq, no sound hardware) or no port of that name. With a destination, `notices`
  // hears MidiOutGone when its port exits and MidiOutBack when a port of that name has been
  // opened again.
  static std::unique_ptr<AlsaMidiSink> Open(const std::string& destination, std::string& problem,
                                            HostNotices* notices = nullptr);
  // Whether the ALSA sequencer opens at all, found out without RtMidi's messages; `reason` says
  // why not.
  static bool SequencerAnswers(std::string& reason);
  ~AlsaMidiSink() override;

  void Send(const MidiMessage& message) override;
  // Lets the queued messages out (notes off among them), then stops the sender.
  void Silence() override;

  std::string PortName() const;
  uint64_t MessagesDropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  AlsaMidiSink() = default;
  void Run();
  void Stop();
  // The watcher's: the port of the destination's name opened again; its name, or "".
  std::string Reopen();

  std::string destination_;
  mutable std::mutex outMutex_;  // between the sender and the watcher
  std::unique_ptr<RtMidiOut> out_;
  std::string portName_;  // guarded by outMutex_
  AlsaPortWatch watch_;
  SpscQueue<MidiMessage, 1024> queue_;
  std::atomic<uint32_t> wake_{0};
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> dropped_{0};
  std::thread sender_;
};

}  // namespace pc
