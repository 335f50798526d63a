/*
 * Finds the user's configuration directory and the start-up clock switches from the environment of
 * the program's DOS process. The variables win over the ports file, each for its own switch.
 */
#include "editor/user_settings.h"

#include <optional>

#include "editor/editor.h"
#include "pc/dos_psp.h"
#include "pc/midi.h"
#include "pc/os/user_config.h"

namespace editor {
namespace {

std::optional<std::string> Environment(Editor& editor, const char* name) {
  return pc::EnvironmentValue(editor.machine.memory, editor.machine.dos.PspSegment(), name);
}

}  // namespace

std::string UserConfigDirectory(Editor& editor) {
  return pc::ConfigDirectoryFor(Environment(editor, "XDG_CONFIG_HOME").value_or(""),
                                Environment(editor, "HOME").value_or(""));
}

void ReadClockSettings(Editor& editor) {
  const std::optional<std::string> clock = Environment(editor, "NOTEWRIGHT_MIDI_CLOCK");
  const std::optional<std::string> sync = Environment(editor, "NOTEWRIGHT_SYNC");
  // Stays without values when both variables are set, as the file is then not read.
  pc::PortsConfig config;
  // A damaged file says nothing (CheckPortsFile tells the user).
  if (!clock || !sync) pc::ReadPortsConfig(UserConfigDirectory(editor), config);
  editor.player.clock.on = clock ? pc::MidiClockSettingOn(*clock) : config.clockOut.value_or(false);
  // A variable that is set decides alone: any text but "in" turns following off, even where the
  // file turns it on.
  const bool follow = sync ? *sync == "in" : config.followClock.value_or(false);
  editor.machine.SetFollowingClock(follow);
}

}  // namespace editor
