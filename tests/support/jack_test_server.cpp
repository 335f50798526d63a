/*
 * Spawns a private jackd and runs JACK clients against it that record MIDI events, pass them on
 * after a set delay, or send them. Clients register their ports and process callback before they
 * activate; from then on JACK calls Process once a cycle on its own thread, beside the test's
 * thread. The recorder and the sender share arrays between the two threads without a lock: the
 * writer fills a slot, then publishes it by a release store of a counter which the reader loads
 * with acquire. The server has to be started first, since clients refuse to start one.
 */
#include "tests/support/jack_test_server.h"

#include <fcntl.h>
#include <jack/midiport.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace testsupport {

bool JackTestServer::Installed() {
  // The same fixed path that Start runs, so a jackd found elsewhere on PATH does not count.
  return access("/usr/bin/jackd", X_OK) == 0;
}

bool JackTestServer::Start(const std::string& name, int periodFrames, std::string& error) {
  // Every client of this process, the sink under test included, finds this server by name.
  setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  std::string period = std::to_string(periodFrames);
  const char* argv[] = {"jackd", "-n",    name.c_str(), "--no-realtime", "-d",   "dummy",
                        "-r",    "48000", "-p",         period.c_str(),  nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 go to /dev/null, which keeps the server's messages out of the test's
  // output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int spawned =
      posix_spawn(&pid_, "/usr/bin/jackd", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // A failed spawn leaves the pid unspecified; zero keeps Stop from signalling an unrelated
    // process.
    pid_ = 0;
    error = "jackd cannot be started";
    return false;
  }
  // The process exists now but may not answer clients yet, which is why OpenWithin retries.
  return true;
}

void JackTestServer::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Blocks until the server has ended and reaps it, so no zombie stays behind. With pid_ back at
    // zero, a second call, such as the destructor's, does nothing.
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
    unsetenv("JACK_DEFAULT_SERVER");
  }
}

bool JackReceiver::Open(const char* clientName) {
  client_ = jack_client_open(clientName, JackNoStartServer, nullptr);
  if (!client_) return false;
  port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(client_, &JackReceiver::Process, this);
  jack_set_xrun_callback(client_, &JackReceiver::Xrun, this);
  // Activation comes last: Process may run as soon as it succeeds, and it uses port_ and client_.
  return port_ && jack_activate(client_) == 0;
}

bool JackReceiver::OpenWithin(const char* clientName, int seconds) {
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!Open(clientName)) {
    // Open can fail with the client already open, at the port or at activation. Without this the
    // next try would overwrite the handle and leak it.
    Close();
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void JackReceiver::Close() {
  if (client_) jack_client_close(client_);
  client_ = nullptr;
  port_ = nullptr;
}

bool JackReceiver::WaitFor(int count) const {
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Count() < count && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Reads the count again, so an event that came in just at the deadline still counts. A count
  // above the receiver's capacity is never reached and costs the full five seconds.
  return Count() >= count;
}

bool JackReceiver::WaitCycles(int cycles) const {
  const int64_t until = cycles_.load(std::memory_order_acquire) + cycles;
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (cycles_.load(std::memory_order_acquire) < until &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cycles_.load(std::memory_order_acquire) >= until;
}

bool JackReceiver::WaitForNoteOn(int seconds) const {
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (NoteOns().empty() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return !NoteOns().empty();
}

std::vector<JackReceiver::Event> JackReceiver::NoteOns() const {
  std::vector<Event> notes;
  // Process may add events during the loop; only those published by this moment are looked at.
  int count = Count();
  for (int i = 0; i < count; ++i) {
    const Event& event = events_[size_t(i)];
    // The mask drops the channel, so 0x93 is a note-on too. A note-on with velocity 0 means
    // note-off in MIDI and is left out.
    if ((event.bytes[0] & 0xF0) == 0x90 && event.bytes[2] != 0) notes.push_back(event);
  }
  return notes;
}

int JackReceiver::Xrun(void* self) {
  static_cast<JackReceiver*>(self)->xruns_.fetch_add(1);
  return 0;
}

int JackReceiver::Process(jack_nframes_t frames, void* self) {
  auto& receiver = *static_cast<JackReceiver*>(self);
  void* buffer = jack_port_get_buffer(receiver.port_, frames);
  jack_nframes_t cycleStart = jack_last_frame_time(receiver.client_);
  uint32_t n = jack_midi_get_event_count(buffer);
  for (uint32_t i = 0; i < n; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0) continue;
    int at = receiver.count_.load(std::memory_order_relaxed);
    // Once the array is full, count_ stays at the capacity and later events are dropped.
    if (size_t(at) == receiver.events_.size()) break;
    Event& out = receiver.events_[size_t(at)];
    // Event times are offsets into the cycle: time 100 in a cycle that starts at frame 48000 is
    // recorded as 48100.
    out.frame = int64_t(cycleStart) + event.time;
    // The length is the event's own, even where fewer bytes are kept: a 10-byte message gives
    // length 10 and its first three bytes.
    out.length = uint8_t(event.size);
    out.bytes = {};
    for (size_t b = 0; b < event.size && b < out.bytes.size(); ++b) out.bytes[b] = event.buffer[b];
    receiver.count_.store(at + 1, std::memory_order_release);
  }
  // Counted after the cycle's events are stored, so whoever sees the new cycle count also sees
  // those events.
  receiver.cycles_.fetch_add(1, std::memory_order_release);
  return 0;
}

bool JackThrough::Open(const char* clientName, int delayFrames) {
  // Set before activation, because Process reads it with no synchronisation.
  delayFrames_ = delayFrames;
  client_ = jack_client_open(clientName, JackNoStartServer, nullptr);
  if (!client_) return false;
  in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  jack_set_process_callback(client_, &JackThrough::Process, this);
  return in_ && out_ && jack_activate(client_) == 0;
}

void JackThrough::Close() {
  if (client_) jack_client_close(client_);
  client_ = nullptr;
}

// Takes the cycle's input into the ring first, then sends what is due, so an event with no delay
// leaves in the cycle it came in.
int JackThrough::Process(jack_nframes_t frames, void* self) {
  auto& through = *static_cast<JackThrough*>(self);
  void* in = jack_port_get_buffer(through.in_, frames);
  void* out = jack_port_get_buffer(through.out_, frames);
  jack_midi_clear_buffer(out);
  const int64_t cycle = jack_last_frame_time(through.client_);
  const uint32_t count = jack_midi_get_event_count(in);
  for (uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, in, i) != 0 || event.size > 3) continue;
    if (through.end_ - through.first_ == kCapacity) break;
    // The indexes only grow and are reduced on access: 4097 is slot 1. Their difference is
    // therefore the number of events held.
    Held& held = through.held_[through.end_++ % kCapacity];
    held.frame = cycle + event.time + through.delayFrames_;
    held.length = uint8_t(event.size);
    for (size_t b = 0; b < event.size; ++b) held.bytes[b] = event.buffer[b];
  }
  while (through.first_ != through.end_) {
    const Held& held = through.held_[through.first_ % kCapacity];
    // One delay for all keeps the ring in frame order, so the first event not yet due ends the
    // loop. With 256-frame cycles and a delay of 300, an event at offset 10 of cycle 1000 is held
    // for frame 1310: it waits there and leaves at offset 54 of cycle 1256.
    if (held.frame >= cycle + frames) break;
    const int64_t offset = std::max<int64_t>(held.frame - cycle, 0);
    jack_midi_event_write(out, jack_nframes_t(offset), held.bytes.data(), held.length);
    ++through.first_;
  }
  return 0;
}

bool JackSender::Open(const char* clientName) {
  client_ = jack_client_open(clientName, JackNoStartServer, nullptr);
  if (!client_) return false;
  out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  jack_set_process_callback(client_, &JackSender::Process, this);
  return out_ && jack_activate(client_) == 0;
}

void JackSender::Close() {
  if (client_) jack_client_close(client_);
  client_ = nullptr;
}

bool JackSender::Send(std::initializer_list<uint8_t> bytes) {
  size_t tail = tail_.load(std::memory_order_relaxed);
  // For one sending thread only. With head 10 and tail 266 all 256 slots are taken. The acquire
  // makes sure Process has finished with a slot before it is written again.
  if (tail - head_.load(std::memory_order_acquire) == kRingSize || bytes.size() > 3) return false;
  Message& message = ring_[tail % kRingSize];
  message.length = uint8_t(bytes.size());
  std::copy(bytes.begin(), bytes.end(), message.bytes.begin());
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

bool JackSender::ConnectedTo(const std::string& name) const {
  return client_ && out_ && jack_port_connected_to(out_, name.c_str());
}

int64_t JackSender::FrameNow() const {
  return client_ ? int64_t(jack_frame_time(client_)) : 0;
}

void JackSender::Schedule(const std::vector<Message>& messages) {
  // Only slots past the published count are written: the process callback reads below it.
  const size_t from = size_t(count_.load(std::memory_order_relaxed));
  // Messages beyond the remaining room are dropped without notice: with 8000 already scheduled,
  // 500 more leave only the first 192 in.
  const size_t count = std::min(messages.size(), size_t(kCapacity) - from);
  std::copy(messages.begin(), messages.begin() + long(count), scheduled_.begin() + long(from));
  count_.store(int(from + count), std::memory_order_release);
}

int JackSender::Process(jack_nframes_t frames, void* self) {
  auto& sender = *static_cast<JackSender*>(self);
  void* out = jack_port_get_buffer(sender.out_, frames);
  jack_midi_clear_buffer(out);
  // The messages to send at once go first, at the cycle's first frame: JACK takes a cycle's
  // events in the order of their frames.
  size_t head = sender.head_.load(std::memory_order_relaxed);
  const size_t tail = sender.tail_.load(std::memory_order_acquire);
  for (; head != tail; ++head) {
    const Message& message = sender.ring_[head % kRingSize];
    // When the port's buffer has no room, the message stays in the ring and is tried again next
    // cycle.
    if (jack_midi_event_write(out, 0, message.bytes.data(), message.length) != 0) break;
  }
  sender.head_.store(head, std::memory_order_release);
  const int64_t cycle = jack_last_frame_time(sender.client_);
  const int count = sender.count_.load(std::memory_order_acquire);
  int next = sender.sent_.load(std::memory_order_relaxed);
  for (; next < count; ++next) {
    const Message& message = sender.scheduled_[size_t(next)];
    // Relies on the messages being in frame order: one placed too early in the list with a late
    // frame holds back all behind it.
    if (message.frame >= cycle + frames) break;
    // A message whose frame has already passed goes out at the cycle's first frame.
    const int64_t offset = std::max<int64_t>(message.frame - cycle, 0);
    jack_midi_event_write(out, jack_nframes_t(offset), message.bytes.data(), message.length);
  }
  sender.sent_.store(next, std::memory_order_release);
  return 0;
}

}  // namespace testsupport
