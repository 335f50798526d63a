// For tests of the JACK path: a private jackd with the dummy backend, started and ended by the
// test, and a client of the test's own that records every MIDI event with its absolute frame.
#pragma once

#include <jack/jack.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

// jackd -n NAME --no-realtime -d dummy -r 48000 -p PERIOD, as this process's default server.
class JackTestServer {
 public:
  static bool Installed();

  ~JackTestServer() { Stop(); }
  // False (with `error`) when it cannot be started.
  bool Start(const std::string& name, int periodFrames, std::string& error);
  void Stop();

 private:
  pid_t pid_ = 0;
};

class JackReceiver {
 public:
  struct Event {
    int64_t frame = 0;
    uint8_t length = 0;
    std::array<uint8_t, 3> bytes{};
  };
  // Keeps the first `capacity` events; the rest are not kept.
  explicit JackReceiver(int capacity = 1024) : events_(size_t(capacity)) {}
  ~JackReceiver() { Close(); }
  // A client `clientName` with one MIDI input port "in"; false until the server answers.
  bool Open(const char* clientName);
  // Opens, retrying while the server comes up; false after `seconds`.
  bool OpenWithin(const char* clientName, int seconds);
  void Close();

  // Between runs, while nothing is sent.
  void Reset() {
    count_ = 0;
    xruns_ = 0;
  }
  int Count() const { return count_.load(std::memory_order_acquire); }
  // Cycles the server could not complete in time: their events may be lost on the way.
  int Xruns() const { return xruns_.load(); }
  const Event& At(int i) const { return events_[size_t(i)]; }
  bool WaitFor(int count) const;
  // Waits until the server has run `cycles` more process cycles (false after 5 s): whatever
  // another client had written into its port before the call has then been delivered.
  bool WaitCycles(int cycles) const;
  // Waits until a note-on has come (false after `seconds`).
  bool WaitForNoteOn(int seconds) const;
  // The note-ons received so far.
  std::vector<Event> NoteOns() const;

 private:
  static int Xrun(void* self);
  static int Process(jack_nframes_t frames, void* self);

  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::vector<Event> events_;  // sized once, before the cycles run
  std::atomic<int> count_{0};
  std::atomic<int> xruns_{0};
  std::atomic<int64_t> cycles_{0};
};

// A client "NAME" with a MIDI input "in" and output "out" that passes every event on, in the
// same cycle at the same frame, or `delayFrames` later: a loopback of known latency.
class JackThrough {
 public:
  ~JackThrough() { Close(); }
  bool Open(const char* clientName, int delayFrames);
  void Close();

 private:
  struct Held {
    int64_t frame = 0;
    uint8_t length = 0;
    std::array<uint8_t, 3> bytes{};
  };
  static constexpr int kCapacity = 4096;
  static int Process(jack_nframes_t frames, void* self);

  jack_client_t* client_ = nullptr;
  jack_port_t* in_ = nullptr;
  jack_port_t* out_ = nullptr;
  int delayFrames_ = 0;
  std::array<Held, kCapacity> held_{};
  size_t first_ = 0, end_ = 0;  // a ring, touched by the process callback only
};

// A client "NAME" with one MIDI output "out": a source for the program's MIDI input. It sends
// what it is given in its next cycle, as a keyboard on the desk does, or at absolute frames of the
// test's choosing, as a MIDI master's clock and transport, each exactly where the test put it.
class JackSender {
 public:
  struct Message {
    int64_t frame = 0;  // for Schedule
    uint8_t length = 1;
    std::array<uint8_t, 3> bytes{};
  };
  static constexpr int kCapacity = 8192;  // scheduled messages in all
  static constexpr size_t kRingSize = 256;

  ~JackSender() { Close(); }
  bool Open(const char* clientName);
  void Close();
  // One message of up to three bytes, in the next cycle; false when the ring is full.
  bool Send(std::initializer_list<uint8_t> bytes);
  // Whether "out" is connected to the port `name` (the program has found the keyboard).
  bool ConnectedTo(const std::string& name) const;
  // The server's frame now.
  int64_t FrameNow() const;
  // The messages in frame order, after those scheduled before (at most kCapacity in all).
  void Schedule(const std::vector<Message>& messages);
  // How many have been scheduled, and how many of them have gone out.
  int Scheduled() const { return count_.load(std::memory_order_acquire); }
  int Sent() const { return sent_.load(std::memory_order_acquire); }

 private:
  static int Process(jack_nframes_t frames, void* self);

  jack_client_t* client_ = nullptr;
  jack_port_t* out_ = nullptr;
  std::array<Message, kRingSize> ring_{};
  std::atomic<size_t> head_{0}, tail_{0};  // one producer (the test), one consumer (the cycle)
  std::array<Message, kCapacity> scheduled_{};
  std::atomic<int> count_{0};
  std::atomic<int> sent_{0};
};

}  // namespace testsupport
