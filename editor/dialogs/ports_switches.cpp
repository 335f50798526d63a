/*
 * Drives the on/off rows of the ports window from one table of functions. SwitchRowText asks a row
 * for its live state to build its text; ToggleSwitchRow reads that state again, sets the opposite,
 * announces it and then stores it in the ports file.
 */
#include "editor/dialogs/ports_switches.h"

#include <array>

#include "editor/dialogs/ports_window.h"
#include "editor/editor.h"

namespace editor {
namespace {

struct SwitchRow {
  const char* name;
  const char* onText;
  const char* offText;
  bool (*isOn)(Editor& editor);
  // Takes effect at once.
  void (*set)(Editor& editor, bool on);
  // The ports file's line for it.
  void (*remember)(pc::PortsConfig& config, bool on);
};

// The place in the table is the row number. kSwitchRows must match the entries: a missing one
// would leave null function pointers.
const std::array<SwitchRow, kSwitchRows> kSwitches = {{
    {"Clock out", "on", "off", [](Editor& editor) { return editor.player.clock.on; },
     // The clock of the next interrupt goes out, or none does.
     [](Editor& editor, bool on) { editor.player.clock.Switch(on, editor.player.Playing()); },
     [](pc::PortsConfig& config, bool on) { config.clockOut = on; }},
    {"Sync", "follow MIDI in", "internal",
     [](Editor& editor) { return editor.machine.FollowingClock(); },
     [](Editor& editor, bool on) { editor.machine.SetFollowingClock(on); },
     [](pc::PortsConfig& config, bool on) { config.followClock = on; }},
    {"Record note-offs", "as cut", "not recorded",
     [](Editor& editor) { return editor.midiKeyboard.noteOffsAsCuts; },
     [](Editor& editor, bool on) { editor.midiKeyboard.noteOffsAsCuts = on; },
     [](pc::PortsConfig& config, bool on) { config.recordNoteOffs = on ? "cut" : "off"; }},
}};

std::string StateText(const SwitchRow& row, bool on) {
  return std::string(row.name) + ": " + (on ? row.onText : row.offText);
}

}  // namespace

std::string SwitchRowText(Editor& editor, size_t row, size_t width) {
  const SwitchRow& entry = kSwitches[row];
  // Under the ports' names, past their check-mark column.
  std::string text = "   " + StateText(entry, entry.isOn(editor));
  // Pads with blanks or cuts, so that the row is exactly `width` characters.
  text.resize(width, ' ');
  return text;
}

void ToggleSwitchRow(Editor& editor, size_t row) {
  const SwitchRow& entry = kSwitches[row];
  // Worked out once, before the set, so that the message and the file get the same value.
  const bool on = !entry.isOn(editor);
  entry.set(editor, on);
  editor.messages.Show({StateText(entry, on).c_str()});
  // The change runs with the machine's lock released, so it touches only the config and locals. If
  // the write fails, the switch stays as set and a message about the file follows.
  RememberInPortsFile(editor, [&](pc::PortsConfig& config) { entry.remember(config, on); });
}

}  // namespace editor
