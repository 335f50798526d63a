// MIDI from a JACK MIDI port: a client "notewright" with one input port "midi_in", connected to
// the source port a user names, and again by that name when it went away and came back. Each
// channel message that comes in goes into the machine's MIDI input queue, stamped with the
// machine time of its frame.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "pc/host_notices.h"
#include "pc/midi_input.h"
#include "pc/sound/jack_port_watch.h"

namespace pc {

class JackMidiSource {
 public:
  // Opens the client and activates it; connects "midi_in" to the output port named exactly
  // `source` (or with that alias), else to the first whose name contains it (none when it is
  // empty: the user connects it). Null, with `problem` set, when no server answers or the port
  // cannot be made; with `problem` set and a source, when no port matched.
  // `machineStartNs` is the machine's time origin on the monotonic clock. With a source, the
  // input keeps watching it: when the port goes away `notices` hears MidiInGone once, and when
  // a port of that name is there (again, or for the first time) it is connected and `notices`
  // hears MidiInBack.
  static std::unique_ptr<JackMidiSource> Open(const std::string& source, int64_t machineStartNs,
                                              MidiInQueue& queue, std::string& problem,
                                              HostNotices* notices = nullptr);
  ~JackMidiSource();
  JackMidiSource(const JackMidiSource&) = delete;
  JackMidiSource& operator=(const JackMidiSource&) = delete;

  // "notewright:midi_in" (JACK names the client "notewright-01" when the JACK output already
  // holds "notewright").
  std::string PortName() const;
  std::string ConnectedTo() const;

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
  bool ConnectSource();
  void Close();

  MidiInQueue& queue_;
  std::unique_ptr<Client> client_;
  std::string source_;
  mutable std::mutex connectedMutex_;
  std::string connectedTo_;  // guarded by connectedMutex_
  JackPortWatch watch_;      // with a source: it gone, and back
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
