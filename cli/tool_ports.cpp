// notewright ports: the MIDI ports of this computer, one a line or as JSON, with the names
// NOTEWRIGHT_MIDI_OUT takes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/tools.h"
#include "pc/sound/midi_ports.h"

namespace cli {
namespace {

// Quotes and escapes one string for JSON. The bytes are read as unsigned so that those from 0x80
// up, as in UTF-8 names, pass through unchanged; as signed chars they could be negative and fall
// into the control-character branch.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// The value NOTEWRIGHT_MIDI_OUT takes for an output port.
std::string Setting(const pc::MidiPortInfo& port) {
  // The synthesizer is chosen by this word alone; other ports need their kind and name, joined by
  // a colon.
  if (port.kind == pc::MidiPortKind::Synth) return "synth";
  return std::string(pc::MidiPortKindName(port.kind)) + ":" + port.name;
}

std::string Text(const pc::MidiPortList& list) {
  std::string out;
  for (const pc::MidiPortInfo& port : list.ports) {
    std::string line = std::string(pc::MidiPortDirectionName(port.direction)) + "  " +
                       pc::MidiPortKindName(port.kind) + "  ";
    if (port.kind == pc::MidiPortKind::Synth) {
      line += "the embedded synthesizer";
    } else {
      line += port.name;
      for (const std::string& alias : port.aliases) line += "  (alias " + alias + ")";
    }
    out += line + "\n";
  }
  // The "# " sets notes apart from port lines for a script that reads the list.
  for (const std::string& note : list.notes) out += "# " + note + "\n";
  return out;
}

// Some keys depend on the port: "setting" appears for outputs only, "aliases" for JACK and
// "address" for ALSA, so a reader must allow for their absence.
std::string Json(const pc::MidiPortList& list) {
  std::string out = "{\"ports\": [";
  for (size_t i = 0; i < list.ports.size(); ++i) {
    const pc::MidiPortInfo& port = list.ports[i];
    // The separator goes before each port but the first, which leaves no trailing comma.
    out += i ? ",\n  " : "\n  ";
    out += "{\"kind\": " + JsonString(pc::MidiPortKindName(port.kind)) +
           ", \"direction\": " + JsonString(pc::MidiPortDirectionName(port.direction)) +
           ", \"name\": " + JsonString(port.name);
    if (port.direction == pc::MidiPortDirection::Output)
      out += ", \"setting\": " + JsonString(Setting(port));
    if (port.kind == pc::MidiPortKind::Jack) {
      out += ", \"aliases\": [";
      for (size_t a = 0; a < port.aliases.size(); ++a)
        out += (a ? ", " : "") + JsonString(port.aliases[a]);
      out += "]";
    }
    if (port.kind == pc::MidiPortKind::Alsa) out += ", \"address\": " + JsonString(port.address);
    out += "}";
  }
  // An empty list closes on its opening line, as "[]".
  out += list.ports.empty() ? "],\n" : "\n],\n";
  out += "\"notes\": [";
  for (size_t i = 0; i < list.notes.size(); ++i) out += (i ? ", " : "") + JsonString(list.notes[i]);
  return out + "]}\n";
}

}  // namespace

// Words are handled in order, so an unknown word ahead of --help is reported as a usage error.
// File names are refused too.
int RunPorts(const std::vector<std::string>& arguments) {
  bool json = false;
  for (const std::string& word : arguments) {
    if (word == "--help" || word == "-h") {
      std::fputs(HelpText("ports"), stdout);
      return 0;
    }
    if (word != "--json") return UsageError("ports", "unknown option " + word);
    json = true;
  }
  const char* soundFont = std::getenv("NOTEWRIGHT_SOUNDFONT");
  // getenv gives null when the variable is unset, and an empty string stands in for it.
  pc::MidiPortList list = pc::ListMidiPorts(soundFont ? soundFont : "");
  std::fputs((json ? Json(list) : Text(list)).c_str(), stdout);
  return 0;
}

}  // namespace cli
