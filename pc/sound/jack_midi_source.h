// MIDI from a JACK MIDI port: a client "notewright" with one input port "midi_in", connected to
// the source port a user names. Each channel message that comes in goes into the machine's
// MIDI input queue, stamped with the machine time of its frame.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "pc/midi_input.h"

namespace pc {

class JackMidiSource {
 public:
  // Opens the client and activates it; connects "midi_in" to the output port named exactly
  // `source` (or with that alias), else to the first whose name contains it (none when it is
  // empty: the user connects it). Null, with `problem` set, when no server answers or the port
  // cannot be made; with `problem` set and a source, when no port matched.
  // `machineStartNs` is the machine's time origin on the monotonic clock.
  static std::unique_ptr<JackMidiSource> Open(const std::string& source, int64_t machineStartNs,
                                              MidiInQueue& queue, std::string& problem);
  ~JackMidiSource();
  JackMidiSource(const JackMidiSource&) = delete;
  JackMidiSource& operator=(const JackMidiSource&) = delete;

  // "notewright:midi_in" (JACK names the client "notewright-01" when the JACK output already
  // holds "notewright").
  std::string PortName() const;
  std::string ConnectedTo() const { return connectedTo_; }

 private:
  struct Client;
  explicit JackMidiSource(MidiInQueue& queue);
  static int ProcessCallback(uint32_t frames, void* self);
  static void ShutdownCallback(void* self);
  void Process(uint32_t frames);
  int64_t MachineTimeOfFrame(uint32_t frame) const;
  // A clock or transport message goes to the queue's follower side (dropped there unless the
  // machine follows): true when `bytes` was one.
  bool HandOverRealtime(const uint8_t* bytes, size_t size, uint32_t frame);
  // The helper thread: the process callback must not wait, so it only posts the semaphore, and
  // this thread tells the queue's waker.
  void Relay();
  void Close();

  MidiInQueue& queue_;
  std::unique_ptr<Client> client_;
  std::string connectedTo_;
  int64_t machineStartNs_ = 0;
  int64_t jackMinusMonotonicNs_ = 0;
  sem_t arrived_{};
  bool semaphoreReady_ = false;
  std::thread relay_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> serverGone_{false};
  std::atomic<bool> active_{false};
};

}  // namespace pc
