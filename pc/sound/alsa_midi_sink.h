// MIDI to an ALSA sequencer port through RtMidi. Send runs on the timer thread and must not
// block, so messages cross a lock-free queue to a sender thread that is woken at once and
// passes them on as soon as they arrive: they leave at their deadline as closely as the timer
// thread woke.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "pc/midi.h"
#include "pc/sound/synth/spsc_queue.h"

class RtMidiOut;

namespace pc {

class AlsaMidiSink : public MidiSink {
 public:
  // Opens the first output destination whose name contains `destination`, or a virtual port
  // "notewright" when it is empty. Null, with `problem` set, when there is no sequencer (no
  // /dev/snd/seq, no sound hardware) or no port of that name.
  static std::unique_ptr<AlsaMidiSink> Open(const std::string& destination, std::string& problem);
  // Whether the ALSA sequencer opens at all, found out without RtMidi's messages; `reason` says
  // why not.
  static bool SequencerAnswers(std::string& reason);
  ~AlsaMidiSink() override;

  void Send(const MidiMessage& message) override;
  // Lets the queued messages out (notes off among them), then stops the sender.
  void Silence() override;

  std::string PortName() const { return portName_; }
  uint64_t MessagesDropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  AlsaMidiSink() = default;
  void Run();
  void Stop();

  std::unique_ptr<RtMidiOut> out_;
  std::string portName_;
  SpscQueue<MidiMessage, 1024> queue_;
  std::atomic<uint32_t> wake_{0};
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> dropped_{0};
  std::thread sender_;
};

}  // namespace pc
