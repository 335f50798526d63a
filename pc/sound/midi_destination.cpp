#include "pc/sound/midi_destination.h"

#include <RtMidi.h>
#include <jack/jack.h>

#include <vector>

#include "pc/sound/alsa_midi_sink.h"
#include "pc/sound/jack_port_names.h"
#include "pc/sound/library_log.h"
#include "pc/sound/midi_out_choice.h"
#include "pc/sound/midi_ports.h"
#include "pc/sound/synth/sound_fonts.h"

namespace pc {
namespace {

std::string Synth(const std::string& soundFont) {
  if (!NoReadableSoundFont(soundFont).empty()) return kNoMidiDestination;
  return "the embedded synthesizer";
}

// The output port the ALSA sink would open: its first destination whose name matches, or its
// own virtual port when no name is given.
std::string Alsa(const std::string& name) {
  if (std::string reason; !AlsaMidiSink::SequencerAnswers(reason)) return kNoMidiDestination;
  try {
    RtMidiOut out(RtMidi::LINUX_ALSA, "notewright-probe");
    if (name.empty()) return "the ALSA port notewright (virtual)";
    std::vector<std::string> names;
    unsigned count = out.getPortCount();
    for (unsigned i = 0; i < count; ++i) names.push_back(out.getPortName(i));
    if (int chosen = FindMidiPort(names, name); chosen >= 0)
      return "the ALSA port " + names[size_t(chosen)];
  } catch (const std::exception&) {
  }
  return kNoMidiDestination;
}

// The input port the JACK sink would connect to, or its own unconnected port when no name is
// given; a server must already be running.
std::string Jack(const std::string& name) {
  jack_status_t status{};
  jack_client_t* client = jack_client_open("notewright-probe", JackNoStartServer, &status);
  if (!client) return kNoMidiDestination;
  std::string found;
  if (name.empty()) {
    found = "the JACK port notewright:midi_out (not connected)";
  } else {
    JackPortNames ports = ListJackMidiPorts(client, JackPortIsInput);
    if (int chosen = FindMidiPort(ports.names, name, ports.aliases); chosen >= 0)
      found = "the JACK port " + ports.names[size_t(chosen)];
  }
  jack_client_close(client);
  return found.empty() ? kNoMidiDestination : found;
}

}  // namespace

std::string DescribeMidiDestination(const std::string& midiOut, const std::string& soundFont) {
  QuietenHostLibraries();
  MidiOutChoice choice = ParseMidiOut(midiOut);
  switch (choice.kind) {
    case MidiOutKind::Synth:
      return Synth(soundFont);
    case MidiOutKind::Alsa:
      return Alsa(choice.portName);
    case MidiOutKind::Jack:
      return Jack(choice.portName);
    case MidiOutKind::None:
      break;
  }
  return kNoMidiDestination;
}

}  // namespace pc
