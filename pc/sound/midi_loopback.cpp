/*
 * Times a round trip through JACK by playing a grid of notes and clocks from one client and noting
 * the frame at which each comes back to another. The calling thread builds the grid and sizes the
 * receiving list before the clients are activated, then only sets them going and waits. After that
 * the two process callbacks do the work and tell the caller how far they are through atomics. Once
 * both clients are deactivated, sent and received events are paired by position, and their
 * differences become a median latency and error percentiles.
 */
#include "pc/sound/midi_loopback.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "pc/sound/jack_port_names.h"
#include "pc/sound/library_log.h"
#include "pc/sound/midi_ports.h"
#include "pc/timer.h"

namespace pc {
namespace {

// Holds no data bytes, since events are paired by position and compared by time.
struct Event {
  int64_t frame = 0;
  uint8_t status = 0;
};

// Two clients, so that JACK runs the sender, whatever passes the MIDI on, and the receiver in
// one cycle (one client with both ports would be a loop in JACK's graph, which JACK breaks by
// a period's delay).
struct Loopback {
  jack_client_t* sender = nullptr;
  jack_client_t* receiver = nullptr;
  jack_port_t* out = nullptr;
  jack_port_t* in = nullptr;
  std::vector<Event> toSend;  // frames relative to the first cycle's start, then absolute
  std::vector<Event> arrived;
  // Stored after the entries it counts are written, so whoever acquires n may read the first n of
  // `arrived`.
  std::atomic<int> arrivedCount{0};
  std::atomic<size_t> nextToSend{0};
  std::atomic<bool> started{false};
  std::atomic<int> xruns{0};
  // 0 until Send's first cycle after `started`; the caller reads it once the clients are
  // deactivated.
  int64_t firstFrame = 0;

  // Closing the clients here ends their callbacks before the vectors those use are destroyed, on
  // early returns too.
  ~Loopback() {
    if (sender) jack_client_close(sender);
    if (receiver) jack_client_close(receiver);
  }

  // Runs once a cycle on JACK's realtime thread, so it must neither allocate nor wait.
  static int Send(jack_nframes_t frames, void* self) {
    auto& loop = *static_cast<Loopback*>(self);
    void* buffer = jack_port_get_buffer(loop.out, frames);
    // JACK wants an output MIDI buffer cleared in each cycle, so this stands before the return for
    // a run not yet started.
    jack_midi_clear_buffer(buffer);
    const int64_t cycle = jack_last_frame_time(loop.sender);
    if (!loop.started.load(std::memory_order_acquire)) return 0;
    // With a cycle at 48000 of 256 frames, firstFrame becomes 48256: nothing goes out now, and
    // event 0 opens the next cycle.
    if (loop.firstFrame == 0) loop.firstFrame = cycle + frames;  // from the next cycle on
    size_t next = loop.nextToSend.load(std::memory_order_relaxed);
    while (next < loop.toSend.size()) {
      const int64_t at = loop.firstFrame + loop.toSend[next].frame;
      // The grid is in frame order, so the first event past this cycle ends the search. In a cycle
      // at 48256 of 256 frames, frame 48511 still goes and 48512 waits.
      if (at >= cycle + frames) break;
      const uint8_t status = loop.toSend[next].status;
      const uint8_t note[3] = {status, 60, uint8_t(status == 0x90 ? 100 : 0)};
      const size_t length = status == 0xF8 ? 1 : 3;
      // The offset counts from the cycle's start. An event whose frame has already passed, as
      // after skipped cycles, goes at offset 0 instead of a negative one.
      jack_midi_event_write(buffer, jack_nframes_t(std::max<int64_t>(at - cycle, 0)), note, length);
      ++next;
    }
    loop.nextToSend.store(next, std::memory_order_release);
    return 0;
  }

  // Set on the sender alone, so that one xrun is not counted once for each client.
  static int Xrun(void* self) {
    static_cast<Loopback*>(self)->xruns.fetch_add(1);
    return 0;
  }

  static int Receive(jack_nframes_t frames, void* self) {
    auto& loop = *static_cast<Loopback*>(self);
    void* buffer = jack_port_get_buffer(loop.in, frames);
    const int64_t cycle = jack_last_frame_time(loop.receiver);
    const uint32_t count = jack_midi_get_event_count(buffer);
    int stored = loop.arrivedCount.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
      const uint8_t status = event.buffer[0];
      // Keeps clocks and note-ons of whatever channel. Other traffic a device may add, such as
      // active sensing, would shift the pairing with what was sent.
      if (status != 0xF8 && (status & 0xF0) != 0x90) continue;
      // The list has a fixed size because this callback must not allocate; events beyond the
      // number sent are dropped.
      if (size_t(stored) == loop.arrived.size()) break;
      loop.arrived[size_t(stored++)] = Event{cycle + event.time, status};
    }
    loop.arrivedCount.store(stored, std::memory_order_release);
    return 0;
  }
};

// EEXIST means the two ports were connected already, which serves as well.
bool Connect(jack_client_t* client, const std::string& from, const std::string& to) {
  const int result = jack_connect(client, from.c_str(), to.c_str());
  return result == 0 || result == EEXIST;
}

// The full name of the JACK MIDI port `wanted` names, or "".
std::string FindPort(jack_client_t* client, const std::string& wanted, unsigned long flags) {
  JackPortNames ports = ListJackMidiPorts(client, flags);
  const int chosen = FindMidiPort(ports.names, wanted, ports.aliases);
  return chosen < 0 ? "" : ports.names[size_t(chosen)];
}

// Nearest rank, for `part` above 0 and up to 1. Of 168 values, 0.99 gives ceil(166.32) = 167, so
// index 166, and 1.0 gives the largest. The vector is a copy, so sorting leaves the caller's order
// alone.
int64_t Percentile(std::vector<int64_t> sorted, double part) {
  if (sorted.empty()) return 0;
  std::sort(sorted.begin(), sorted.end());
  const size_t at = size_t(std::ceil(part * double(sorted.size()))) - 1;
  return sorted[std::min(at, sorted.size() - 1)];
}

}  // namespace

LoopbackReport MeasureMidiLoopback(const std::string& outPort, const std::string& inPort,
                                   const LoopbackGrid& grid) {
  LoopbackReport report;
  QuietenHostLibraries();
  Loopback loop;
  jack_status_t status{};
  loop.sender = jack_client_open("notewright-test-out", JackNoStartServer, &status);
  loop.receiver = jack_client_open("notewright-test-in", JackNoStartServer, &status);
  if (!loop.sender || !loop.receiver) {
    report.problem = "no JACK server is running";
    return report;
  }
  loop.out = jack_port_register(loop.sender, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  loop.in = jack_port_register(loop.receiver, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  if (!loop.out || !loop.in) {
    report.problem = "the test's JACK ports could not be registered";
    return report;
  }
  report.sampleRate = jack_get_sample_rate(loop.sender);

  // The grid in frames, each event at the frame nearest its ideal time.
  const double rowSeconds = grid.rowSeconds > 0 ? grid.rowSeconds : 6.0 * 32768 / kTimerClockHz;
  for (int row = 0; row < grid.rows; ++row) {
    for (int clock = 0; clock < grid.clocksPerRow; ++clock) {
      // Each time is worked out from the grid's start, so rounding does not add up. At 48000 Hz a
      // default clock lasts about 1318.2 frames: row 1 lands on 7909, where six steps of 1318
      // would give 7908.
      const double at = (row + double(clock) / grid.clocksPerRow) * rowSeconds;
      const int64_t frame = std::llround(at * report.sampleRate);
      // The note goes ahead of the clock on its frame, and the pairing relies on that order coming
      // back.
      if (clock == 0) loop.toSend.push_back(Event{frame, 0x90});
      loop.toSend.push_back(Event{frame, 0xF8});
    }
  }
  loop.arrived.resize(loop.toSend.size());
  // JACK takes callbacks only while a client is inactive, and they use both vectors, so this comes
  // after the filling and before activation.
  jack_set_process_callback(loop.sender, &Loopback::Send, &loop);
  jack_set_process_callback(loop.receiver, &Loopback::Receive, &loop);
  jack_set_xrun_callback(loop.sender, &Loopback::Xrun, &loop);
  // Ports can be connected only once their clients are active, hence activation before the search
  // for ports.
  if (jack_activate(loop.receiver) != 0 || jack_activate(loop.sender) != 0) {
    report.problem = "the test's JACK clients could not be activated";
    return report;
  }
  // Directions are JACK's: what we send goes into a port that is an input, and what we receive
  // comes from an output.
  const std::string to = FindPort(loop.sender, outPort, JackPortIsInput);
  const std::string from = FindPort(loop.sender, inPort, JackPortIsOutput);
  if (to.empty()) {
    report.problem = "no JACK MIDI input port matching \"" + outPort + "\"";
  } else if (from.empty()) {
    report.problem = "no JACK MIDI output port matching \"" + inPort + "\"";
  } else if (!Connect(loop.sender, jack_port_name(loop.out), to) ||
             !Connect(loop.sender, from, jack_port_name(loop.in))) {
    report.problem = "the loopback could not be connected";
  }
  if (!report.problem.empty()) return report;

  // Connections take effect at a cycle of the server's choosing: a few periods' wait first.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Xruns caused by activating and connecting do not count against the measurement.
  loop.xruns.store(0);
  loop.started.store(true, std::memory_order_release);
  // Needs a grid of at least one row and one clock, as it reads the last event.
  const double lastSeconds = double(loop.toSend.back().frame) / report.sampleRate;
  // For the default grid the last event lies about 3927 ms in, so the wait ends after some 5427 ms
  // even if events are missing.
  const auto giveUp = std::chrono::steady_clock::now() +
                      std::chrono::milliseconds(int64_t(lastSeconds * 1000) + 1500);
  while (std::chrono::steady_clock::now() < giveUp &&
         size_t(loop.arrivedCount.load(std::memory_order_acquire)) < loop.toSend.size()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  jack_deactivate(loop.sender);
  jack_deactivate(loop.receiver);

  report.xruns = loop.xruns.load();
  report.sent = int(loop.toSend.size());
  report.received = loop.arrivedCount.load(std::memory_order_acquire);
  if (report.received == 0) {
    report.problem = "nothing came back";
    return report;
  }
  // The events come back in the order sent; one lost shifts the rest, which then shows as a
  // large error instead of passing unseen.
  std::vector<int64_t> delays;
  for (int i = 0; i < report.received; ++i) {
    delays.push_back(loop.arrived[size_t(i)].frame -
                     (loop.firstFrame + loop.toSend[size_t(i)].frame));
  }
  report.latencyFrames = Percentile(delays, 0.5);
  std::vector<int64_t> errors;
  // Delays of 256, 256 and 258 give a latency of 256 and errors of 0, 0 and 2, so errorP50 is 0
  // and errorMax 2.
  for (int64_t delay : delays) errors.push_back(std::llabs(delay - report.latencyFrames));
  report.errorP50 = Percentile(errors, 0.5);
  report.errorP99 = Percentile(errors, 0.99);
  report.errorMax = Percentile(errors, 1.0);
  return report;
}

}  // namespace pc
