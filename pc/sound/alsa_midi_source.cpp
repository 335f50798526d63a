#include "pc/sound/alsa_midi_source.h"

#include <RtMidi.h>

#include <algorithm>

#include "pc/machine.h"
#include "pc/sound/alsa_midi_sink.h"
#include "pc/sound/midi_ports.h"

namespace pc {

std::unique_ptr<AlsaMidiSource> AlsaMidiSource::Open(const std::string& source,
                                                     int64_t machineStartNs, MidiInQueue& queue,
                                                     std::string& problem, HostNotices* notices) {
  if (std::string reason; !AlsaMidiSink::SequencerAnswers(reason)) {
    problem = "ALSA MIDI input is unavailable: no ALSA sequencer (" + reason + ").";
    return nullptr;
  }
  std::unique_ptr<AlsaMidiSource> input(new AlsaMidiSource(queue, machineStartNs));
  // RtMidi reports failures by throwing; none of that may travel further than this function.
  try {
    input->in_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "notewright");
    // System exclusive and active sensing are never wanted; the clock and transport are,
    // for following an outside clock.
    input->in_->ignoreTypes(true, false, true);
    input->in_->setCallback(&AlsaMidiSource::Arrived, input.get());
    if (source.empty()) {
      input->in_->openVirtualPort("notewright");
      input->portName_ = "notewright (virtual)";
    } else {
      std::vector<std::string> names;
      unsigned count = input->in_->getPortCount();
      for (unsigned i = 0; i < count; ++i) names.push_back(input->in_->getPortName(i));
      if (int chosen = FindMidiPort(names, source); chosen >= 0) {
        input->in_->openPort(unsigned(chosen), "midi_in");
        input->portName_ = names[size_t(chosen)];
      } else {
        problem = "ALSA MIDI input is unavailable: no sequencer port matches \"" + source + "\".";
        return nullptr;
      }
    }
  } catch (const RtMidiError& error) {
    problem = "ALSA MIDI input is unavailable (no ALSA sequencer?): " + error.getMessage();
    return nullptr;
  } catch (const std::exception& error) {
    problem = std::string("ALSA MIDI input is unavailable: ") + error.what();
    return nullptr;
  }
  if (!source.empty()) {
    input->source_ = source;
    AlsaMidiSource* raw = input.get();
    AlsaPortWatch::Watched watched;
    watched.reopen = [raw] { return raw->Reopen(); };
    watched.lost = [raw] {
      std::lock_guard<std::mutex> lock(raw->nameMutex_);
      raw->portName_.clear();
    };
    watched.notices = notices;
    watched.gone = HostNotice::MidiInGone;
    watched.back = HostNotice::MidiInBack;
    input->watch_.Start(std::move(watched), input->portName_);
  }
  return input;
}

std::string AlsaMidiSource::PortName() const {
  std::lock_guard<std::mutex> lock(nameMutex_);
  return portName_;
}

std::string AlsaMidiSource::Reopen() {
  std::string opened;
  try {
    in_->closePort();
    std::vector<std::string> names;
    unsigned count = in_->getPortCount();
    for (unsigned i = 0; i < count; ++i) names.push_back(in_->getPortName(i));
    // The same name, else the same name under another client number (a device plugged in
    // again is given a new one).
    int chosen = FindMidiPort(names, source_);
    if (chosen < 0) chosen = FindMidiPort(names, AlsaPortWatch::WithoutAddress(source_));
    if (chosen < 0) return "";
    in_->openPort(unsigned(chosen), "midi_in");
    opened = names[size_t(chosen)];
  } catch (const std::exception&) {
    return "";
  }
  std::lock_guard<std::mutex> lock(nameMutex_);
  portName_ = opened;
  return opened;
}

AlsaMidiSource::AlsaMidiSource(MidiInQueue& queue, int64_t machineStartNs)
    : queue_(queue), machineStartNs_(machineStartNs) {}

int64_t AlsaMidiSource::EventTimeNs(double deltaSeconds) {
  // RtMidi gives each message's time on the sequencer queue as the time since the message
  // before it, so their sum is the queue's time since the first. That one is placed at its
  // arrival; an event the sum puts after its own arrival shows that the first came later than
  // the rest, and the origin moves back to it, so the times settle on the least delay.
  const int64_t now = MonotonicNs() - machineStartNs_;
  if (!timeAnchored_) {
    timeAnchored_ = true;
    queueSeconds_ = 0;
    anchorNs_ = now;
    return now;
  }
  queueSeconds_ += deltaSeconds;
  int64_t timeNs = anchorNs_ + int64_t(queueSeconds_ * 1e9);
  if (timeNs > now) {
    anchorNs_ -= timeNs - now;
    timeNs = now;
  }
  return timeNs;
}

AlsaMidiSource::~AlsaMidiSource() {
  watch_.Stop();
  if (in_) in_->cancelCallback();
}

void AlsaMidiSource::Arrived(double deltaSeconds, std::vector<unsigned char>* message, void* self) {
  auto& input = *static_cast<AlsaMidiSource*>(self);
  if (!message || message->empty()) return;
  const int64_t eventNs = input.EventTimeNs(deltaSeconds);
  if (input.queue_.realtime.HandOver(message->data(), message->size(), eventNs)) return;
  // Channel messages only; RtMidi hands over whole messages, running status resolved.
  uint8_t length = ChannelMessageLength((*message)[0]);
  if (length == 0 || message->size() != length) return;
  MidiInEvent event;
  event.length = length;
  std::copy(message->begin(), message->end(), event.bytes.begin());
  event.timeNs = MonotonicNs() - input.machineStartNs_;
  if (input.queue_.Push(event)) input.queue_.Wake();
}

}  // namespace pc
