// The MIDI ports of this computer by name, as a user chooses among them: the embedded
// synthesizer, every JACK MIDI port (with its aliases, which is how PipeWire shows the ALSA
// devices) and every ALSA sequencer port. Found without opening a sink and without starting a
// JACK server.
#pragma once

#include <string>
#include <vector>

namespace pc {

enum class MidiPortKind { Synth, Jack, Alsa };
// What the program does with a port: sends its MIDI to it (a destination), or could read MIDI
// from it (a source).
enum class MidiPortDirection { Output, Input };

struct MidiPortInfo {
  MidiPortKind kind = MidiPortKind::Synth;
  MidiPortDirection direction = MidiPortDirection::Output;
  // The name NOTEWRIGHT_MIDI_OUT takes after "jack:" or "alsa:": a JACK port's full name
  // ("client:port"), an ALSA port's as the sequencer shows it ("Client:Port 20:0").
  std::string name;
  std::vector<std::string> aliases;  // JACK only
  std::string address;               // ALSA only: "client:port"
};

struct MidiPortList {
  std::vector<MidiPortInfo> ports;
  // Why a whole kind is missing ("no JACK server is running"), one line each.
  std::vector<std::string> notes;
};

// `soundFont` as NOTEWRIGHT_SOUNDFONT holds it: the embedded synthesizer is listed when it
// could play.
MidiPortList ListMidiPorts(const std::string& soundFont);

// Of `names`, the one a user means by `wanted`: the one whose name (or an alias) is exactly
// `wanted`, else the first that contains it; -1 for none. `aliases` may be empty or hold each
// name's aliases at the same index.
int FindMidiPort(const std::vector<std::string>& names, const std::string& wanted,
                 const std::vector<std::vector<std::string>>& aliases = {});

const char* MidiPortKindName(MidiPortKind kind);
const char* MidiPortDirectionName(MidiPortDirection direction);

}  // namespace pc
