#include "editor/dialogs/ports_window.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "editor/dialogs/ports_switches.h"
#include "editor/editor.h"
#include "editor/pattern/midi_keyboard.h"
#include "editor/pattern/note_preview.h"
#include "editor/playback.h"
#include "editor/user_settings.h"
#include "pc/dos_psp.h"
#include "pc/os/user_config.h"

namespace editor {
namespace {

// The heading box and, under it, the list; both in the main menu's colours, and below the
// pattern view's heading rows, which the timer redraws whatever lies over them.
constexpr int kBoxX = 8, kHeadingY = 22, kListY = 26;
constexpr int kItemWidth = 62;
// Every cell in a bright white foreground, so that the views the timer redraws while the music
// plays never write over the window.
constexpr uint8_t kBoxAttribute = 0x1F, kBarAttribute = 0x7F;
constexpr int kMaxRows = 17;
// A pick list holds at most 255 items.
constexpr size_t kMaxItems = 255;
constexpr int kDoubleFrame = 1;
constexpr uint8_t kInUseMark = 0xFB;  // the check mark of the PC's character set

constexpr char kHeading[] =
    " MIDI ports of this computer; \xFB marks the ones in use.\r"
    " Enter takes the port under the bar, Esc leaves.";

// A port's name as the text page can show it: printable ASCII, and never the colour escape.
std::string Printable(const std::string& name) {
  std::string shown;
  for (unsigned char c : name) shown += (c < 0x20 || c >= 0x7F || c == '~') ? '?' : char(c);
  return shown;
}

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// " \xFB Out synth  name...", exactly kItemWidth cells.
std::string ItemText(const pc::MidiPortEntry& port) {
  std::string item = " ";
  item += port.inUse ? char(kInUseMark) : ' ';
  item += ' ';
  std::string rest =
      Padded(port.output ? "Out" : "In", 4) + Padded(port.kind, 6) + Printable(port.name);
  return item + Padded(rest, kItemWidth - 3);
}

const char* ErrorText(int error) {
  switch (error) {
    case ENOENT:
      return "no config dir";
    case ENOTDIR:
      return "not a dir";
    case EACCES:
    case EPERM:
      return "no access";
    case EROFS:
      return "read-only";
    case ENOSPC:
    case EDQUOT:
      return "disk full";
    default:
      return "disk error";
  }
}

// The choice for the next start; the other direction's choice and any other settings stay.
void Remember(Editor& editor, const pc::MidiPortEntry& port) {
  RememberInPortsFile(editor, [&port](pc::PortsConfig& config) {
    (port.output ? config.out : config.in) = port.setting;
  });
}

void UseOutput(Editor& editor, pc::MidiPortChooser& chooser, const pc::MidiPortEntry& port) {
  player::Player& player = editor.player;
  ReleasePreviewNote(editor);
  const bool playing = player.Playing();
  // Every note is released on the old output before the new one takes over.
  if (playing) player.Stop();
  const std::string problem = chooser.SwitchOutput(port.setting);
  if (problem.empty()) {
    IntroduceNewOutput(editor);
  }
  if (playing) player.Resume();
  if (!problem.empty()) {
    editor.messages.Show({"MIDI out not opened: ", Printable(port.name).c_str()});
    return;
  }
  editor.messages.Show({"MIDI out: ", Printable(port.name).c_str()});
  Remember(editor, port);
}

void UseInput(Editor& editor, pc::MidiPortChooser& chooser, const pc::MidiPortEntry& port) {
  // The old input's note-offs will never come: what it holds sounding ends here.
  ReleaseInputNotes(editor);
  if (!chooser.SwitchInput(port.setting)) {
    editor.messages.Show({"MIDI in not opened: ", Printable(port.name).c_str()});
    return;
  }
  editor.messages.Show({"MIDI in: ", Printable(port.name).c_str()});
  Remember(editor, port);
}

}  // namespace

void RememberInPortsFile(Editor& editor, const std::function<void(pc::PortsConfig&)>& change) {
  const std::string directory = UserConfigDirectory(editor);
  int error = 0;
  // The file goes to the disk before it is renamed into place: the music plays on meanwhile.
  editor.machine.WithLockReleased([&] {
    pc::PortsConfig config;
    // A damaged file is replaced by a good one.
    pc::ReadPortsConfig(directory, config);
    change(config);
    error = pc::WritePortsConfig(directory, config);
  });
  if (error) {
    std::string text = std::string("Can't save ports: ") + ErrorText(error);
    editor.messages.Show({text.c_str()});
  }
}

bool PortsWindow(Editor& editor) {
  pc::MidiPortChooser* chooser = editor.machine.portChooser;
  if (!chooser) return false;
  std::vector<pc::MidiPortEntry> ports = chooser->ListPorts();
  if (ports.size() > kMaxItems - kSwitchRows) ports.resize(kMaxItems - kSwitchRows);
  // Without a port the switches are still there to be turned.
  if (ports.empty()) editor.messages.Show({"No MIDI ports found"});

  std::string items;
  size_t current = 0;
  for (size_t i = 0; i < ports.size(); ++i) {
    items += ItemText(ports[i]);
    items += '\0';
    if (ports[i].output && ports[i].inUse) current = i;
  }
  // The switches follow the ports.
  for (size_t row = 0; row < kSwitchRows; ++row) {
    items += SwitchRowText(editor, row, kItemWidth);
    items += '\0';
  }
  items += '\xFF';

  ui::UiToolkit& ui = editor.toolkit;
  ui.OpenWindow(kBoxX, kHeadingY, kItemWidth, 2);
  ui.DrawFrame(kBoxX, kHeadingY, kItemWidth, 2, kDoubleFrame, kBoxAttribute);
  ui.PrintText(kHeading, kBoxAttribute);

  // The bar starts on the output in use, with that row in view.
  const int visible = std::min<int>(int(ports.size() + kSwitchRows), kMaxRows);
  ui::PickListParams list;
  list.x = kBoxX;
  list.y = kListY;
  list.listAttribute = kBoxAttribute;
  list.itemAttribute = kBoxAttribute;
  list.barAttribute = kBarAttribute;
  list.maxRows = kMaxRows;
  list.items = items.c_str();
  list.initialFirstItem = std::max(0, int(current) - visible + 1);
  list.initialBarRow = int(current) - list.initialFirstItem;
  uint8_t chosen = ui.PickList(list);
  ui.CloseWindow();
  if (chosen == ui::kPickCancelled) return true;
  if (chosen >= ports.size()) {
    if (chosen < ports.size() + kSwitchRows) ToggleSwitchRow(editor, chosen - ports.size());
    return true;
  }

  const pc::MidiPortEntry& port = ports[chosen];
  if (port.output) {
    UseOutput(editor, *chooser, port);
  } else {
    UseInput(editor, *chooser, port);
  }
  return true;
}

void CheckPortsFile(Editor& editor) {
  pc::PortsConfig config;
  if (pc::ReadPortsConfig(UserConfigDirectory(editor), config) == pc::ConfigRead::Damaged)
    editor.messages.ShowLasting({"Ports file damaged, not used"});
  editor.midiKeyboard.noteOffsAsCuts = NoteOffsAsCutsSetting(
      pc::EnvironmentValue(editor.machine.memory, editor.machine.dos.PspSegment(),
                           "NOTEWRIGHT_RECORD_NOTE_OFFS"),
      config.recordNoteOffs);
}

}  // namespace editor
