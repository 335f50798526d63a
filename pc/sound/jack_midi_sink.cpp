#include "pc/sound/jack_midi_sink.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "pc/machine.h"
#include "pc/sound/jack_port_names.h"
#include "pc/sound/library_log.h"
#include "pc/sound/midi_out_choice.h"
#include "pc/sound/midi_ports.h"

namespace pc {

struct JackMidiSink::Client {
  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
};

std::unique_ptr<JackMidiSink> JackMidiSink::Open(const std::string& destination,
                                                 int64_t machineStartNs, std::string& problem,
                                                 HostNotices* notices) {
  std::unique_ptr<JackMidiSink> sink(new JackMidiSink());
  sink->client_ = std::make_unique<Client>();
  sink->machineStartNs_ = machineStartNs;
  sink->destination_ = destination;
  QuietenHostLibraries();
  jack_status_t status{};
  // The program never starts a JACK server itself: one the user did not start would take the
  // sound card from under everything else. libjack still honours JACK_DEFAULT_SERVER.
  jack_client_t* client = jack_client_open("notewright", JackNoStartServer, &status);
  if (!client) {
    problem = "JACK MIDI output is unavailable: " + JackStatusText(status) + ".";
    return nullptr;
  }
  sink->client_->client = client;
  sink->client_->port =
      jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (!sink->client_->port) {
    problem = "JACK MIDI output is unavailable: the port midi_out could not be registered.";
    return nullptr;  // the destructor closes the client
  }
  sink->sampleRate_ = jack_get_sample_rate(client);
  sink->periodFrames_ = jack_get_buffer_size(client);
  sink->latencyFrames_ =
      sink->periodFrames_ + uint32_t(kLatencyMarginNs * sink->sampleRate_ / 1'000'000'000);
  sink->jackMinusMonotonicNs_ = JackMinusMonotonicNs();
  jack_set_process_callback(client, &JackMidiSink::ProcessCallback, sink.get());
  jack_on_shutdown(client, &JackMidiSink::ShutdownCallback, sink.get());
  jack_set_port_registration_callback(client, &JackPortWatch::Registration, &sink->watch_);
  if (jack_activate(client) != 0) {
    problem = "JACK MIDI output is unavailable: the client could not be activated.";
    return nullptr;
  }
  sink->active_ = true;

  if (!destination.empty()) {
    if (!sink->ConnectDestination()) {
      problem = "JACK: no MIDI input port matching \"" + destination +
                "\" could be connected; connect " + jack_port_name(sink->client_->port) +
                " yourself.";
    }
    JackMidiSink* raw = sink.get();
    JackPortWatch::Watched watched;
    watched.client = client;
    watched.port = sink->client_->port;
    watched.connect = [raw] { return raw->ConnectDestination(); };
    watched.lost = [raw] {
      std::lock_guard<std::mutex> lock(raw->connectedMutex_);
      raw->connectedTo_.clear();
    };
    watched.notices = notices;
    watched.gone = HostNotice::MidiOutGone;
    watched.back = HostNotice::MidiOutBack;
    watched.serverGone = &sink->serverGone_;
    sink->watch_.Start(std::move(watched), !sink->ConnectedTo().empty());
  }
  return sink;
}

bool JackMidiSink::ConnectDestination() {
  JackPortNames ports = ListJackMidiPorts(client_->client, JackPortIsInput);
  int chosen = FindMidiPort(ports.names, destination_, ports.aliases);
  if (chosen < 0) return false;
  const std::string& target = ports.names[size_t(chosen)];
  int result = jack_connect(client_->client, jack_port_name(client_->port), target.c_str());
  if (result != 0 && result != EEXIST) return false;
  std::lock_guard<std::mutex> lock(connectedMutex_);
  connectedTo_ = target;
  return true;
}

std::string JackMidiSink::ConnectedTo() const {
  std::lock_guard<std::mutex> lock(connectedMutex_);
  return connectedTo_;
}

JackMidiSink::~JackMidiSink() {
  Close();
}

void JackMidiSink::Close() {
  watch_.Stop();
  if (!client_ || !client_->client) return;
  if (active_.exchange(false) && !serverGone_) jack_deactivate(client_->client);
  jack_client_close(client_->client);
  client_->client = nullptr;
}

std::string JackMidiSink::ClientName() const {
  if (!client_ || !client_->client) return {};
  return jack_get_client_name(client_->client);
}

void JackMidiSink::Send(const MidiMessage& message) {
  if (!queue_.Push(message)) dropped_.fetch_add(1, std::memory_order_relaxed);
}

void JackMidiSink::Silence() {
  if (!active_ || serverGone_) {
    Close();
    return;
  }
  // The newest message is due one latency after it was sent; a few of those and a margin are
  // plenty, and a stalled server must not hold the machine's end for long.
  int64_t periodMs = int64_t(latencyFrames_) * 1000 / std::max<uint32_t>(sampleRate_, 1);
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(4 * periodMs + 200);
  while (queue_.Size() != 0 && !serverGone_ && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One more cycle, so that the receiver has read what the last cycle wrote.
  std::this_thread::sleep_for(std::chrono::milliseconds(periodMs + 1));
  Close();
}

int JackMidiSink::ProcessCallback(uint32_t frames, void* self) {
  static_cast<JackMidiSink*>(self)->Process(frames);
  return 0;
}

void JackMidiSink::ShutdownCallback(void* self) {
  static_cast<JackMidiSink*>(self)->serverGone_ = true;
}

int64_t JackMidiSink::FrameOf(int64_t machineNs) const {
  __int128 scaled = (__int128)(machineNs - anchorNs_) * sampleRate_;
  // Round to the nearest frame, also for times before the anchor.
  __int128 frames = (scaled >= 0 ? scaled + 500000000 : scaled - 500000000) / 1000000000;
  return anchorFrame_ + int64_t(frames) + latencyFrames_;
}

void JackMidiSink::Process(uint32_t frames) {
  void* buffer = jack_port_get_buffer(client_->port, frames);
  jack_midi_clear_buffer(buffer);

  const JackCycleStart cycle = CurrentJackCycle(client_->client);
  const jack_nframes_t cycleStart = cycle.frame;
  const jack_time_t cycleUsecs = cycle.usecs;
  if (!anchored_) {
    // Machine time and JACK frames are tied once, here; from then on both advance at their
    // nominal rates, so the tick grid maps onto frames without jitter.
    anchored_ = true;
    cycleFrame_ = cycleStart;
    anchorFrame_ = cycleStart;
    anchorNs_ = int64_t(cycleUsecs) * 1000 - jackMinusMonotonicNs_ - machineStartNs_;
  } else {
    cycleFrame_ += uint32_t(cycleStart - lastCycleStart_);  // wraps with JACK's counter
  }
  lastCycleStart_ = cycleStart;

  int64_t cycleEnd = cycleFrame_ + frames;
  uint32_t lastOffset = 0;
  while (const MidiMessage* message = queue_.Front()) {
    // A prompt message (the main flow's, such as the note preview) goes out in this cycle,
    // after what was queued before it.
    int64_t frame = message->prompt ? cycleFrame_ : FrameOf(message->timeNs);
    if (frame >= cycleEnd) break;
    // Late messages go first thing; events of one cycle must not go back in time.
    uint32_t offset = frame <= cycleFrame_ ? 0 : uint32_t(frame - cycleFrame_);
    offset = std::max(offset, lastOffset);
    if (jack_midi_event_write(buffer, offset, message->bytes.data(), message->length) != 0) {
      break;  // the port buffer is full: the rest waits for the next cycle
    }
    lastOffset = offset;
    queue_.Pop();
  }
}

}  // namespace pc
