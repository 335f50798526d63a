/*
 * Brings MIDI from a JACK input port into the machine's input queue. Open sets up the client, the
 * relay thread and the callbacks, and activates last. From then on JACK calls Process for each
 * cycle: clock and transport messages go to the queue's realtime side, channel messages into the
 * queue proper, both stamped with machine time. A cycle that queued something posts a semaphore,
 * and the relay thread answers by waking the queue's reader. The port watch calls ConnectSource
 * from its own thread, so the connected name is shared under a mutex.
 */
#include "pc/sound/jack_midi_source.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>

#include "pc/sound/jack_port_names.h"
#include "pc/sound/library_log.h"
#include "pc/sound/midi_ports.h"

namespace pc {

// A null client means not yet opened or already closed; Close relies on that.
struct JackMidiSource::Client {
  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
};

std::unique_ptr<JackMidiSource> JackMidiSource::Open(const std::string& source,
                                                     int64_t machineStartNs, MidiInQueue& queue,
                                                     std::string& problem, HostNotices* notices) {
  std::unique_ptr<JackMidiSource> input(new JackMidiSource(queue));
  input->client_ = std::make_unique<Client>();
  input->machineStartNs_ = machineStartNs;
  input->source_ = source;
  QuietenHostLibraries();
  jack_status_t status{};
  // As for the output: the program never starts a JACK server itself.
  jack_client_t* client = jack_client_open("notewright", JackNoStartServer, &status);
  if (!client) {
    problem = "JACK MIDI input is unavailable: " + JackStatusText(status) + ".";
    return nullptr;
  }
  input->client_->client = client;
  input->client_->port =
      jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  if (!input->client_->port) {
    problem = "JACK MIDI input is unavailable: the port midi_in could not be registered.";
    return nullptr;  // the destructor closes the client
  }
  input->jackMinusMonotonicNs_ = JackMinusMonotonicNs();
  // Remembered so that Close destroys the semaphore only if it was really initialised.
  input->semaphoreReady_ = sem_init(&input->arrived_, 0, 0) == 0;
  if (!input->semaphoreReady_) {
    problem = "JACK MIDI input is unavailable: no semaphore for its thread.";
    return nullptr;
  }
  // The relay and the callbacks are in place before activation, since JACK may run Process as soon
  // as the client is active.
  input->relay_ = std::thread([raw = input.get()] { raw->Relay(); });
  jack_set_process_callback(client, &JackMidiSource::ProcessCallback, input.get());
  jack_on_shutdown(client, &JackMidiSource::ShutdownCallback, input.get());
  jack_set_port_registration_callback(client, &JackPortWatch::Registration, &input->watch_);
  if (jack_activate(client) != 0) {
    problem = "JACK MIDI input is unavailable: the client could not be activated.";
    return nullptr;
  }
  // Set only after activation succeeded, so that Close never deactivates a client that was not
  // active.
  input->active_ = true;

  if (!source.empty()) {
    if (!input->ConnectSource()) {
      problem = "JACK: no MIDI output port matching \"" + source +
                "\" could be connected; connect it to " + input->PortName() + " yourself.";
    }
    JackMidiSource* raw = input.get();
    JackPortWatch::Watched watched;
    watched.client = client;
    watched.port = input->client_->port;
    watched.connect = [raw] { return raw->ConnectSource(); };
    watched.lost = [raw] {
      std::lock_guard<std::mutex> lock(raw->connectedMutex_);
      raw->connectedTo_.clear();
    };
    watched.notices = notices;
    watched.gone = HostNotice::MidiInGone;
    watched.back = HostNotice::MidiInBack;
    watched.serverGone = &input->serverGone_;
    // If the first attempt failed, the watch starts out unconnected and keeps trying, so a source
    // that appears later still gets connected.
    input->watch_.Start(std::move(watched), !input->ConnectedTo().empty());
  }
  return input;
}

bool JackMidiSource::ConnectSource() {
  JackPortNames ports = ListJackMidiPorts(client_->client, JackPortIsOutput);
  int chosen = FindMidiPort(ports.names, source_, ports.aliases);
  if (chosen < 0) return false;
  const std::string& from = ports.names[size_t(chosen)];
  int result = jack_connect(client_->client, from.c_str(), jack_port_name(client_->port));
  // EEXIST means the two ports are already connected, which counts as success.
  if (result != 0 && result != EEXIST) return false;
  std::lock_guard<std::mutex> lock(connectedMutex_);
  connectedTo_ = from;
  return true;
}

std::string JackMidiSource::ConnectedTo() const {
  std::lock_guard<std::mutex> lock(connectedMutex_);
  return connectedTo_;
}

JackMidiSource::JackMidiSource(MidiInQueue& queue) : queue_(queue) {}

JackMidiSource::~JackMidiSource() {
  Close();
}

// The order matters: the watch thread uses the client, so it stops first; closing the client ends
// the callbacks that post the semaphore; the relay waits on it, so it is joined before the
// semaphore is destroyed. A partly opened object passes through too, as each step checks its own
// state.
void JackMidiSource::Close() {
  watch_.Stop();
  if (client_ && client_->client) {
    if (active_.exchange(false) && !serverGone_) jack_deactivate(client_->client);
    jack_client_close(client_->client);
    client_->client = nullptr;
  }
  if (relay_.joinable()) {
    // Set before the post, so that the relay finds it when it wakes.
    stopping_ = true;
    sem_post(&arrived_);
    relay_.join();
  }
  if (semaphoreReady_) sem_destroy(&arrived_);
  semaphoreReady_ = false;
}

std::string JackMidiSource::PortName() const {
  if (!client_ || !client_->port) return {};
  return jack_port_name(client_->port);
}

void JackMidiSource::Relay() {
  for (;;) {
    // A signal can interrupt the wait without a post, so it is simply resumed.
    while (sem_wait(&arrived_) != 0 && errno == EINTR) {
    }
    if (stopping_) return;
    queue_.Wake();
  }
}

int JackMidiSource::ProcessCallback(uint32_t frames, void* self) {
  static_cast<JackMidiSource*>(self)->Process(frames);
  return 0;
}

void JackMidiSource::ShutdownCallback(void* self) {
  static_cast<JackMidiSource*>(self)->serverGone_ = true;
}

int64_t JackMidiSource::MachineTimeOfFrame(uint32_t frame) const {
  // The event's frame on JACK's clock, then on the machine's: the way the output maps a
  // deadline to a frame, backwards.
  int64_t jackNs = int64_t(jack_frames_to_time(client_->client, frame)) * 1000;
  // For example, 5,000,000 us on JACK's clock, a clock difference of 0 and a machine start at
  // 3,000,000,000 ns give 2,000,000,000 ns, two seconds into the machine's run.
  return jackNs - jackMinusMonotonicNs_ - machineStartNs_;
}

// Reads the first byte unchecked, so the caller must have skipped empty events. False passes the
// event on to the channel message check.
bool JackMidiSource::HandOverRealtime(const uint8_t* bytes, size_t size, uint32_t frame) {
  // Clock and transport go to the timer thread, stamped with their own frame, which is what
  // following the clock is measured by: the frame is exact where the arrival is not.
  if (FollowedMessageLength(bytes[0]) == 0) return false;
  if (!queue_.realtime.Open()) return true;  // not following: dropped, as always
  return queue_.realtime.HandOver(bytes, size, MachineTimeOfFrame(frame));
}

void JackMidiSource::Process(uint32_t frames) {
  void* buffer = jack_port_get_buffer(client_->port, frames);
  uint32_t count = jack_midi_get_event_count(buffer);
  if (count == 0) return;
  // Event times are offsets within the cycle: with a start of 96000, an event at 12 belongs to
  // frame 96012.
  jack_nframes_t cycleStart = jack_last_frame_time(client_->client);
  bool pushed = false;
  for (uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
    if (HandOverRealtime(event.buffer, event.size, cycleStart + event.time)) continue;
    // Channel messages only: system exclusive, system common and real-time stop here.
    uint8_t length = ChannelMessageLength(event.buffer[0]);
    // An exact size match also keeps the copy below within the event's bytes.
    if (length == 0 || event.size != length) continue;
    MidiInEvent in;
    in.length = length;
    std::copy(event.buffer, event.buffer + length, in.bytes.begin());
    in.timeNs = MachineTimeOfFrame(cycleStart + event.time);
    // Push stands on the left so that it runs for every message; the other way round, the first
    // success would skip the rest.
    pushed = queue_.Push(in) || pushed;
  }
  // One post per cycle is enough, however many messages were queued.
  if (pushed) sem_post(&arrived_);
}

}  // namespace pc
