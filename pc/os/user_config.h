// The user's own settings of the program, kept between runs in the configuration directory
// ($XDG_CONFIG_HOME/notewright, else ~/.config/notewright). One file so far, "ports": the MIDI
// output and input and the clock switches the ports window chose, as text lines a person can read
// and edit:
//
//   out=SETTING   what NOTEWRIGHT_MIDI_OUT would say ("synth", "jack:NAME", "alsa:NAME")
//   in=SETTING    what NOTEWRIGHT_MIDI_IN would say ("jack:NAME", "alsa:NAME")
//   record-note-offs=cut|off   whether a live take records note-offs as cuts
//   clock=on|off  MIDI clock and transport out, as NOTEWRIGHT_MIDI_CLOCK would say
//   sync=in|internal  following the MIDI input's clock, or the program's own, as NOTEWRIGHT_SYNC
//
// A line starting with "#" and a blank line say nothing; a line of another NAME=VALUE is kept
// as it is when the file is written again (a later version's setting). The environment
// variable, when set, wins over the file. Written whole or not at all (file_replacement.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pc {

// The configuration directory from the environment's XDG_CONFIG_HOME and HOME; empty when
// neither says. A relative XDG_CONFIG_HOME counts for nothing, as the XDG rules say.
std::string ConfigDirectoryFor(const std::string& xdgConfigHome, const std::string& home);

inline constexpr const char* kPortsFileName = "ports";

struct PortsConfig {
  std::string out;                      // "" when the file names no output
  std::string in;                       // "" when the file names no input
  std::string recordNoteOffs;           // "cut", "off", or "" when the file says nothing
  std::optional<bool> clockOut;         // clock=on|off; unset when the file says neither
  std::optional<bool> followClock;      // sync=in|internal
  std::vector<std::string> otherLines;  // settings of other names, kept in their order
};

enum class ConfigRead {
  Missing,  // no directory, or no file in it: nothing was chosen yet
  Read,
  Damaged,  // not a text of such lines (or unreadable): nothing of it is used
};

// The ports file of `directory`. Anything but Read leaves `config` empty.
ConfigRead ReadPortsConfig(const std::string& directory, PortsConfig& config);

// Writes the ports file of `directory` (made, mode 0700, when it is missing), replacing the
// old one whole. 0, or the errno (ENOENT for an empty `directory`).
int WritePortsConfig(const std::string& directory, const PortsConfig& config);

// The ports file's text for `config`, and the reading of such a text: false when it is not one.
std::string PortsConfigText(const PortsConfig& config);
bool ParsePortsConfig(const std::string& text, PortsConfig& config);

}  // namespace pc
