#include "pc/sound/alsa_midi_sink.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>

#include "pc/sound/library_log.h"
#include "pc/sound/midi_out_choice.h"
#include "pc/sound/midi_ports.h"

namespace pc {

bool AlsaMidiSink::SequencerAnswers(std::string& reason) {
  QuietenHostLibraries();
  // RtMidi prints its own failure to stderr before it throws; a machine without a sequencer is
  // found out here first, quietly.
  snd_seq_t* probe = nullptr;
  if (int failure = snd_seq_open(&probe, "default", SND_SEQ_OPEN_OUTPUT, 0); failure < 0) {
    reason = snd_strerror(failure);
    return false;
  }
  snd_seq_close(probe);
  return true;
}

std::unique_ptr<AlsaMidiSink> AlsaMidiSink::Open(const std::string& destination,
                                                 std::string& problem, HostNotices* notices) {
  if (std::string reason; !SequencerAnswers(reason)) {
    problem = "ALSA MIDI output is unavailable: no ALSA sequencer (" + reason + ").";
    return nullptr;
  }
  std::unique_ptr<AlsaMidiSink> sink(new AlsaMidiSink());
  // RtMidi reports failures by throwing (a machine without /dev/snd/seq fails in the
  // constructor); none of that may travel further than this function.
  try {
    sink->out_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "notewright");
    if (destination.empty()) {
      sink->out_->openVirtualPort("notewright");
      sink->portName_ = "notewright (virtual)";
    } else {
      std::vector<std::string> names;
      unsigned count = sink->out_->getPortCount();
      for (unsigned i = 0; i < count; ++i) names.push_back(sink->out_->getPortName(i));
      if (int chosen = FindMidiPort(names, destination); chosen >= 0) {
        sink->out_->openPort(unsigned(chosen), "midi_out");
        sink->portName_ = names[size_t(chosen)];
      }
      if (sink->portName_.empty()) {
        problem =
            "ALSA MIDI output is unavailable: no sequencer port matches \"" + destination + "\".";
        return nullptr;
      }
    }
  } catch (const RtMidiError& error) {
    problem = "ALSA MIDI output is unavailable (no ALSA sequencer?): " + error.getMessage();
    return nullptr;
  } catch (const std::exception& error) {
    problem = std::string("ALSA MIDI output is unavailable: ") + error.what();
    return nullptr;
  }
  sink->running_ = true;
  sink->sender_ = std::thread([raw = sink.get()] { raw->Run(); });
  if (!destination.empty()) {
    sink->destination_ = destination;
    AlsaMidiSink* raw = sink.get();
    AlsaPortWatch::Watched watched;
    watched.reopen = [raw] { return raw->Reopen(); };
    watched.lost = [raw] {
      std::lock_guard<std::mutex> lock(raw->outMutex_);
      raw->portName_.clear();
    };
    watched.notices = notices;
    watched.gone = HostNotice::MidiOutGone;
    watched.back = HostNotice::MidiOutBack;
    sink->watch_.Start(std::move(watched), sink->portName_);
  }
  return sink;
}

std::string AlsaMidiSink::PortName() const {
  std::lock_guard<std::mutex> lock(outMutex_);
  return portName_;
}

std::string AlsaMidiSink::Reopen() {
  std::lock_guard<std::mutex> lock(outMutex_);
  try {
    out_->closePort();
    std::vector<std::string> names;
    unsigned count = out_->getPortCount();
    for (unsigned i = 0; i < count; ++i) names.push_back(out_->getPortName(i));
    // The same name, else the same name under another client number (a device plugged in
    // again is given a new one).
    int chosen = FindMidiPort(names, destination_);
    if (chosen < 0) chosen = FindMidiPort(names, AlsaPortWatch::WithoutAddress(destination_));
    if (chosen < 0) return "";
    out_->openPort(unsigned(chosen), "midi_out");
    portName_ = names[size_t(chosen)];
  } catch (const std::exception&) {
    return "";
  }
  return portName_;
}

AlsaMidiSink::~AlsaMidiSink() {
  Stop();
}

void AlsaMidiSink::Send(const MidiMessage& message) {
  if (!queue_.Push(message)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // A futex wake: no lock, no allocation, and the sender runs at once.
  wake_.fetch_add(1, std::memory_order_release);
  wake_.notify_one();
}

void AlsaMidiSink::Run() {
  while (true) {
    uint32_t seen = wake_.load(std::memory_order_acquire);
    while (const MidiMessage* message = queue_.Front()) {
      try {
        std::lock_guard<std::mutex> lock(outMutex_);
        out_->sendMessage(message->bytes.data(), message->length);
      } catch (const std::exception&) {
        dropped_.fetch_add(1, std::memory_order_relaxed);  // a port gone away: keep draining
      }
      queue_.Pop();
    }
    // Leaves only once the queue is empty, so that the notes off sent before Stop get out.
    if (!running_.load(std::memory_order_acquire)) break;
    wake_.wait(seen, std::memory_order_acquire);
  }
}

void AlsaMidiSink::Silence() {
  Stop();
}

void AlsaMidiSink::Stop() {
  watch_.Stop();
  if (!running_.exchange(false)) return;
  wake_.fetch_add(1, std::memory_order_release);
  wake_.notify_one();
  if (sender_.joinable()) sender_.join();
  try {
    out_->closePort();
  } catch (const std::exception&) {
  }
}

}  // namespace pc
