// The ports window against a stand-in for the sound devices: its cells, the output switched
// with the player stopped and continued around it, and the choice in the configuration file.
#include "editor/dialogs/ports_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/pattern/pattern_view.h"
#include "editor/playback.h"
#include "editor/structure/structure_loop.h"
#include "key_steps.h"
#include "pc/os/user_config.h"

namespace editor::testing {
namespace {

namespace fs = std::filesystem;

constexpr pc::BiosKey kShiftP{'P', 0x19};
constexpr int kFirstItemRow = 27;
constexpr uint8_t kMark = 0xFB;

// Records what the window asks of the sound devices, with the player's state at that moment.
class StandInChooser : public pc::MidiPortChooser {
 public:
  StandInChooser(const player::Player& player, const MidiKeyboardState& midiKeyboard,
                 const std::vector<uint8_t>& midi)
      : player_(player), midiKeyboard_(midiKeyboard), midi_(midi) {}

  std::vector<pc::MidiPortEntry> ListPorts() override { return ports; }
  std::string SwitchOutput(const std::string& setting) override {
    outputs.push_back(setting);
    playingAtSwitch = player_.Playing();
    bytesAtSwitch = midi_.size();
    if (!refusal.empty()) return refusal;
    for (pc::MidiPortEntry& port : ports)
      if (port.output) port.inUse = port.setting == setting;
    return "";
  }
  bool SwitchInput(const std::string& setting) override {
    inputs.push_back(setting);
    notesSoundingAtSwitch = midiKeyboard_.enteredKey >= 0;
    for (uint8_t channel : midiKeyboard_.thruChannel) notesSoundingAtSwitch |= channel != 0;
    return inputOpens;
  }

  std::vector<pc::MidiPortEntry> ports = {
      {true, "synth", "synth", "synth", true},
      {true, "jack", "fluidsynth:midi_00", "jack:fluidsynth:midi_00", false},
      {false, "jack", "a2j:Keystation [20] (capture): Keystation MIDI 1",
       "jack:a2j:Keystation [20] (capture): Keystation MIDI 1", true},
      {false, "alsa", "Midi Through:Midi Through Port-0 14:0",
       "alsa:Midi Through:Midi Through Port-0 14:0", false},
  };
  std::string refusal;  // what SwitchOutput answers; "" takes the output
  std::vector<std::string> outputs, inputs;
  bool playingAtSwitch = false;
  size_t bytesAtSwitch = 0;
  bool inputOpens = true;  // what SwitchInput answers
  bool notesSoundingAtSwitch = false;

 private:
  const player::Player& player_;
  const MidiKeyboardState& midiKeyboard_;
  const std::vector<uint8_t>& midi_;
};

// A directory of the test's own as XDG_CONFIG_HOME in the program's environment.
pc::MachineConfig MachineWithConfigHome(const fs::path& home) {
  pc::MachineConfig config = QuietMachine();
  config.dos.environment = {"XDG_CONFIG_HOME=" + home.string(), "HOME=/nonexistent"};
  return config;
}

struct PortsRig : EditorRig {
  explicit PortsRig(const fs::path& home) : EditorRig(MachineWithConfigHome(home)) {
    machine.SetFrontend(&steps);
    StartUp();
    machine.portChooser = &chooser;
  }
  KeySteps steps;
  StandInChooser chooser{editor.player, editor.midiKeyboard, midi.bytes};
};

std::string Slurp(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class PortsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fs::temp_directory_path() /
           ("nw-ports-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home);
    fs::create_directories(home);
    rig = std::make_unique<PortsRig>(home);
  }
  void TearDown() override {
    rig.reset();
    std::error_code ignored;
    fs::permissions(home, fs::perms::owner_all, ignored);
    fs::remove_all(home, ignored);
  }
  fs::path PortsFile() const { return home / "notewright" / "ports"; }
  std::string MessageLine() const { return Row(rig->machine, 2, 3, 32); }
  // Opens the window with Shift+P; `keys` then act in it.
  void Choose(const std::vector<pc::BiosKey>& keys) {
    for (const pc::BiosKey& key : keys) rig->steps.Key(key);
    EXPECT_TRUE(StructureKey(rig->editor, kShiftP));
    EXPECT_TRUE(rig->steps.Done());
  }

  fs::path home;
  std::unique_ptr<PortsRig> rig;
};

TEST_F(PortsWindowTest, ListsOutputsThenInputsWithTheOnesInUseMarked) {
  const std::string before = Page(rig->machine);
  rig->steps.Then(
      [](pc::Machine& m) {
        EXPECT_EQ(Row(m, 23, 9, 56), " MIDI ports of this computer; \xFB marks the ones in use.  ");
        EXPECT_EQ(Row(m, 24, 9, 50), " Enter takes the port under the bar, Esc leaves.  ");
        EXPECT_EQ(CharAt(m, 8, 22), 0xC9);  // the heading's double frame
        EXPECT_EQ(AttrAt(m, 8, 22), 0x1F);
        EXPECT_EQ(CharAt(m, 8, 26), 0xDA);  // the list's single frame under it
        EXPECT_EQ(CharAt(m, 71, 26), 0xBF);
        const char* rows[] = {
            " \xFB Out synth synth",
            "   Out jack  fluidsynth:midi_00",
            " \xFB In  jack  a2j:Keystation [20] (capture): Keystation MIDI 1",
            "   In  alsa  Midi Through:Midi Through Port-0 14:0",
            "   Clock out: off",
            "   Sync: internal",
            "   Record note-offs: not recorded",
        };
        for (int i = 0; i < 7; ++i) {
          std::string expected = rows[i];
          expected.resize(62, ' ');
          EXPECT_EQ(Row(m, kFirstItemRow + i, 9, 62), expected) << i;
        }
        // Four ports and the three switches, then the frame.
        EXPECT_EQ(CharAt(m, 8, kFirstItemRow + 7), 0xC0);
        // The bar on the output in use; every other cell bright white on blue, which the views
        // the timer redraws leave alone.
        for (int x = 9; x <= 70; ++x) {
          EXPECT_EQ(AttrAt(m, x, kFirstItemRow), 0x7F) << x;
          for (int y = kFirstItemRow + 1; y < kFirstItemRow + 7; ++y)
            EXPECT_EQ(AttrAt(m, x, y), 0x1F) << x << " " << y;
        }
      },
      kEsc);
  EXPECT_TRUE(StructureKey(rig->editor, kShiftP));
  EXPECT_TRUE(rig->steps.Done());
  // Esc changes nothing: the screen as it was, nothing switched, nothing written.
  EXPECT_EQ(Page(rig->machine), before);
  EXPECT_TRUE(rig->chooser.outputs.empty());
  EXPECT_TRUE(rig->chooser.inputs.empty());
  EXPECT_FALSE(fs::exists(PortsFile()));
}

// The bar starts on the output in use, also when that is below the box's seventeen rows.
TEST_F(PortsWindowTest, TheBarStartsOnTheOutputInUseInView) {
  auto& ports = rig->chooser.ports;
  ports.clear();
  for (int i = 0; i < 30; ++i)
    ports.push_back({true, "jack", "client:in_" + std::to_string(i),
                     "jack:client:in_" + std::to_string(i), i == 25});
  rig->steps.Then(
      [](pc::Machine& m) {
        EXPECT_EQ(Row(m, kFirstItemRow + 16, 9, 20), " \xFB Out jack  client:");
        EXPECT_EQ(AttrAt(m, 30, kFirstItemRow + 16), 0x7F);
        EXPECT_EQ(Row(m, kFirstItemRow, 9, 26), "   Out jack  client:in_9  ");
      },
      kEnter);
  EXPECT_TRUE(StructureKey(rig->editor, kShiftP));
  EXPECT_EQ(rig->chooser.outputs, std::vector<std::string>{"jack:client:in_25"});
}

TEST_F(PortsWindowTest, AnOutputSwitchesAtOnceAndIsRemembered) {
  Choose({kDown, kEnter});
  EXPECT_EQ(rig->chooser.outputs, std::vector<std::string>{"jack:fluidsynth:midi_00"});
  EXPECT_EQ(Slurp(PortsFile()),
            "# The MIDI ports Notewright's ports window chose; the environment's\n"
            "# NOTEWRIGHT_MIDI_OUT and NOTEWRIGHT_MIDI_IN win over these lines.\n"
            "out=jack:fluidsynth:midi_00\n");
  EXPECT_EQ(MessageLine(), "MIDI out: fluidsynth:midi_00    ");
  // The new output is marked the next time.
  rig->steps.Then([](pc::Machine& m) { EXPECT_EQ(CharAt(m, 10, kFirstItemRow + 1), kMark); }, kEsc);
  EXPECT_TRUE(StructureKey(rig->editor, kShiftP));
}

// An input takes over at once, the notes the old one holds sounding ended first, and is
// remembered; the output's line and a later version's setting stay. One that cannot be had is
// said and not remembered.
TEST_F(PortsWindowTest, AnInputSwitchesAtOnceAndIsRememberedBesideTheOutput) {
  struct Case {
    bool opens;
    const char* message;
    const char* remembered;
  };
  const Case cases[] = {
      {true, "MIDI in: Midi Through:Midi Throu", "alsa:Midi Through:Midi Through Port-0 14:0"},
      {false, "MIDI in not opened: Midi Through", "jack:before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fs::create_directories(home / "notewright");
    std::ofstream(PortsFile(), std::ios::trunc)
        << "out=synth\nin=jack:before\nlater=kept as it is\n";
    rig->chooser.inputs.clear();
    rig->chooser.inputOpens = c.opens;
    // A note of the old input sounds through: its note-off will never come.
    pc::MidiInEvent held;
    held.length = 3;
    held.bytes = {0x90, 0x3C, 0x40};
    rig->editor.stage = StartupStage::SongReady;
    HandleMidiInput(rig->editor, held);
    rig->midi.bytes.clear();
    Choose({kDown, kDown, kDown, kEnter});
    EXPECT_TRUE(rig->chooser.outputs.empty());
    EXPECT_EQ(rig->chooser.inputs,
              std::vector<std::string>{"alsa:Midi Through:Midi Through Port-0 14:0"});
    EXPECT_FALSE(rig->chooser.notesSoundingAtSwitch);
    EXPECT_EQ(rig->midi.bytes, (std::vector<uint8_t>{0x80, 0x3C, 0x40}));
    pc::PortsConfig config;
    ASSERT_EQ(pc::ReadPortsConfig((home / "notewright").string(), config), pc::ConfigRead::Read);
    EXPECT_EQ(config.out, "synth");
    EXPECT_EQ(config.in, c.remembered);
    EXPECT_EQ(config.otherLines, std::vector<std::string>{"later=kept as it is"});
    EXPECT_EQ(MessageLine(), c.message);
  }
}

// The row under the ports turns the recording of note-offs as cuts on and off, says so and
// writes it into the file beside the ports.
TEST_F(PortsWindowTest, TheNoteOffRowSwitchesCutsAndIsRemembered) {
  // Past the four ports and the two clock switches.
  const std::vector<pc::BiosKey> toTheRow = {kDown, kDown, kDown, kDown, kDown, kDown, kEnter};
  Choose(toTheRow);
  EXPECT_TRUE(rig->editor.midiKeyboard.noteOffsAsCuts);
  EXPECT_EQ(MessageLine(), "Record note-offs: as cut        ");
  pc::PortsConfig config;
  ASSERT_EQ(pc::ReadPortsConfig((home / "notewright").string(), config), pc::ConfigRead::Read);
  EXPECT_EQ(config.recordNoteOffs, "cut");
  EXPECT_EQ(config.out, "");
  rig->steps.Then(
      [](pc::Machine& m) {
        std::string expected = "   Record note-offs: as cut";
        expected.resize(62, ' ');
        EXPECT_EQ(Row(m, kFirstItemRow + 6, 9, 62), expected);
      },
      kEsc);
  EXPECT_TRUE(StructureKey(rig->editor, kShiftP));
  Choose(toTheRow);
  EXPECT_FALSE(rig->editor.midiKeyboard.noteOffsAsCuts);
  EXPECT_EQ(MessageLine(), "Record note-offs: not recorded  ");
  ASSERT_EQ(pc::ReadPortsConfig((home / "notewright").string(), config), pc::ConfigRead::Read);
  EXPECT_EQ(config.recordNoteOffs, "off");
  EXPECT_TRUE(rig->chooser.outputs.empty());
  EXPECT_TRUE(rig->chooser.inputs.empty());
}

// The player is stopped (every note released on the old output) before the switch, and plays
// on from the same place afterwards, the new output hearing the effect types first.
TEST_F(PortsWindowTest, APlayingPlayerStopsBeforeTheSwitchAndGoesOnAfterIt) {
  Editor& editor = rig->editor;
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  editor.edits.BeginAction(EditAction::Note);
  for (int row = 0; row < 64; row += 2) editor.edits.SetNote(0, 0, row, 49);
  editor.edits.SetOrderEntry(0, 0);
  editor.edits.EndAction();
  StartPlayback(editor, 0, 1);
  for (int i = 0; i < 20; ++i) rig->machine.FireTimerInterrupt();
  const uint16_t row = editor.player.row;
  const uint16_t entry = editor.player.orderPos;
  ASSERT_GT(row, 0);
  rig->midi.bytes.clear();

  Choose({kDown, kEnter});
  ASSERT_EQ(rig->chooser.outputs.size(), 1u);
  EXPECT_FALSE(rig->chooser.playingAtSwitch);
  const std::vector<uint8_t>& bytes = rig->midi.bytes;
  // All notes off on every channel, then the key that sounded, before the switch.
  ASSERT_GE(rig->chooser.bytesAtSwitch, 16u * 3 + 3);
  for (int channel = 0; channel < 16; ++channel) {
    EXPECT_EQ(bytes[size_t(channel) * 3], 0xB0 + channel);
    EXPECT_EQ(bytes[size_t(channel) * 3 + 1], 0x7B);
  }
  EXPECT_EQ(bytes[48] & 0xF0, 0x80);
  EXPECT_EQ(bytes[49], 48);
  // After it, the reverb and chorus types (two GS messages) for the new output.
  ASSERT_GT(bytes.size(), rig->chooser.bytesAtSwitch);
  EXPECT_EQ(bytes[rig->chooser.bytesAtSwitch], 0xF0);
  EXPECT_TRUE(editor.player.Playing());
  EXPECT_EQ(editor.player.row, row);
  EXPECT_EQ(editor.player.orderPos, entry);
  // Its next note brings the instrument again: the new output never heard it.
  rig->midi.bytes.clear();
  for (int i = 0; i < 40; ++i) rig->machine.FireTimerInterrupt();
  bool programSent = false;
  for (size_t i = 0; i + 1 < rig->midi.bytes.size(); ++i)
    programSent = programSent || (rig->midi.bytes[i] & 0xF0) == 0xC0;
  EXPECT_TRUE(programSent) << ::testing::PrintToString(rig->midi.bytes);
}

// The music plays on under the window, the cursors following it, and the views the timer
// redraws never write over the window's cells.
TEST_F(PortsWindowTest, TheViewsRedrawnWhileTheMusicPlaysLeaveTheWindowAlone) {
  Editor& editor = rig->editor;
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  editor.edits.BeginAction(EditAction::Note);
  for (int row = 0; row < 64; ++row) editor.edits.SetNote(0, row % 32, row, 49);
  editor.edits.SetOrderEntry(0, 0);
  editor.edits.EndAction();
  // The views the main loop hands the timer.
  editor.timer.drawPatternView =
      ViewHook{[](void* context) { DrawPatternView(*static_cast<Editor*>(context)); }, &editor};
  editor.timer.drawStructureView =
      ViewHook{[](void* context) { DrawStructureView(*static_cast<Editor*>(context)); }, &editor};
  editor.pattern.traceMode = 1;
  StartPlayback(editor, 0, 1);
  rig->steps.Then(
      [](pc::Machine& m) {
        std::vector<std::string> before;
        for (int y = 22; y <= 31; ++y) before.push_back(Row(m, y, 8, 64));
        std::vector<uint8_t> attributes;
        for (int y = 22; y <= 31; ++y)
          for (int x = 8; x < 72; ++x) attributes.push_back(AttrAt(m, x, y));
        for (int i = 0; i < 200; ++i) m.FireTimerInterrupt();
        for (int y = 22; y <= 31; ++y) EXPECT_EQ(Row(m, y, 8, 64), before[size_t(y - 22)]) << y;
        size_t at = 0;
        for (int y = 22; y <= 31; ++y)
          for (int x = 8; x < 72; ++x)
            EXPECT_EQ(AttrAt(m, x, y), attributes[at++]) << x << " " << y;
      },
      kEsc);
  EXPECT_TRUE(StructureKey(editor, kShiftP));
  EXPECT_TRUE(editor.player.Playing());
}

// An output that cannot be opened: said on the message line, the choice not remembered, the
// player continued.
TEST_F(PortsWindowTest, AnOutputThatDoesNotOpenIsSaidAndNotRemembered) {
  rig->chooser.refusal = "JACK MIDI output is unavailable: no JACK server is running.";
  Choose({kDown, kEnter});
  EXPECT_EQ(rig->chooser.outputs.size(), 1u);
  EXPECT_FALSE(fs::exists(PortsFile()));
  EXPECT_EQ(MessageLine(), "MIDI out not opened: fluidsynth:");
}

// The switch stands when the file cannot be written; the message line says why.
TEST_F(PortsWindowTest, AConfigurationThatCannotBeWrittenIsSaid) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& home);
    const char* message;
  };
  const Case cases[] = {
      {"a file where the directory must be",
       [](const fs::path& h) { std::ofstream(h / "notewright") << "x"; },
       "Can't save ports: not a dir     "},
      {"a directory in place of the file",
       [](const fs::path& h) { fs::create_directories(h / "notewright" / "ports"); },
       "Can't save ports: disk error    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home / "notewright");
    c.prepare(home);
    rig->chooser.outputs.clear();
    rig->chooser.ports[0].inUse = true;
    rig->chooser.ports[1].inUse = false;
    Choose({kDown, kEnter});
    EXPECT_EQ(rig->chooser.outputs.size(), 1u);
    EXPECT_EQ(MessageLine(), c.message);
  }
  if (geteuid() != 0) {
    fs::remove_all(home / "notewright");
    fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec);
    rig->chooser.ports[0].inUse = true;
    rig->chooser.ports[1].inUse = false;
    Choose({kDown, kEnter});
    EXPECT_EQ(MessageLine(), "Can't save ports: no access     ");
  }
}

// At start-up a file that is not one of ours is said once, and lasts; a good one says nothing.
TEST_F(PortsWindowTest, ADamagedFileIsSaidAtTheStart) {
  struct Case {
    const char* name;
    std::string bytes;
    bool damaged;
  };
  const Case cases[] = {
      {"good", "# chosen\nout=jack:fluidsynth:midi_00\n\nin=alsa:x\n", false},
      {"a line without a name", "out=synth\nrubbish\n", true},
      {"a zero byte", std::string("out=syn\0th\n", 11), true},
      {"an escape in a value", "out=synth\x1b[2J\n", true},
  };
  fs::create_directories(home / "notewright");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(PortsFile(), std::ios::binary | std::ios::trunc) << c.bytes;
    rig->editor.messages.Show({"-"});
    CheckPortsFile(rig->editor);
    EXPECT_EQ(MessageLine(),
              c.damaged ? "Ports file damaged, not used    " : "-                               ");
  }
}

// At start-up the file's record-note-offs is taken; NOTEWRIGHT_RECORD_NOTE_OFFS, when set, wins.
TEST_F(PortsWindowTest, TheNoteOffSettingComesFromTheFileUnlessTheVariableSays) {
  struct Case {
    const char* line;      // in the ports file
    const char* variable;  // NOTEWRIGHT_RECORD_NOTE_OFFS, or null for unset
    bool cuts;
  };
  const Case cases[] = {
      {"", nullptr, false},
      {"record-note-offs=cut\n", nullptr, true},
      {"record-note-offs=off\n", nullptr, false},
      {"", "cut", true},
      {"record-note-offs=cut\n", "off", false},
      {"record-note-offs=cut\n", "", false},
      {"record-note-offs=yes\n", nullptr, false},
  };
  fs::create_directories(home / "notewright");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + (c.variable ? c.variable : "unset"));
    std::ofstream(PortsFile(), std::ios::trunc) << "out=synth\n" << c.line;
    pc::MachineConfig config = MachineWithConfigHome(home);
    if (c.variable)
      config.dos.environment.push_back(std::string("NOTEWRIGHT_RECORD_NOTE_OFFS=") + c.variable);
    EditorRig started(std::move(config));
    started.StartUp();
    started.editor.midiKeyboard.noteOffsAsCuts = !c.cuts;
    CheckPortsFile(started.editor);
    EXPECT_EQ(started.editor.midiKeyboard.noteOffsAsCuts, c.cuts);
  }
}

// Without a choice of ports (the machine offers none) Shift+P means nothing, as in the design.
TEST(PortsWindow, WithoutAChooserTheKeyDoesNothing) {
  EditorRig rig;
  rig.StartUp();
  const std::string before = Page(rig.machine);
  EXPECT_FALSE(StructureKey(rig.editor, kShiftP));
  EXPECT_EQ(Page(rig.machine), before);
}

// The switches under the ports turn over with Enter, take effect at once (the next interrupt
// sends a clock; the timer follows) and are remembered beside the ports' lines.
TEST_F(PortsWindowTest, TheClockSwitchesTurnOverAtOnceAndAreRemembered) {
  const std::vector<pc::BiosKey> toClockOut = {kDown, kDown, kDown, kDown};
  std::vector<pc::BiosKey> keys = toClockOut;
  keys.push_back(kEnter);
  Choose(keys);
  EXPECT_TRUE(rig->editor.player.clock.on);
  EXPECT_EQ(MessageLine(), "Clock out: on                   ");
  const size_t before = rig->midi.bytes.size();
  rig->machine.FireTimerInterrupt();
  ASSERT_GT(rig->midi.bytes.size(), before);
  EXPECT_EQ(rig->midi.bytes.back(), 0xF8);

  keys = toClockOut;
  keys.push_back(kDown);
  keys.push_back(kEnter);
  Choose(keys);
  EXPECT_TRUE(rig->machine.FollowingClock());
  EXPECT_EQ(MessageLine(), "Sync: follow MIDI in            ");
  EXPECT_EQ(Slurp(PortsFile()),
            "# The MIDI ports Notewright's ports window chose; the environment's\n"
            "# NOTEWRIGHT_MIDI_OUT and NOTEWRIGHT_MIDI_IN win over these lines.\n"
            "clock=on\nsync=in\n");

  // The rows say the new states; Enter on Sync again goes back to the program's own clock.
  for (const pc::BiosKey& key : toClockOut) rig->steps.Key(key);
  rig->steps.Key(kDown);
  rig->steps.Then(
      [](pc::Machine& m) {
        EXPECT_EQ(Row(m, kFirstItemRow + 4, 9, 20), "   Clock out: on    ");
        EXPECT_EQ(Row(m, kFirstItemRow + 5, 9, 24), "   Sync: follow MIDI in ");
      },
      kEnter);
  EXPECT_TRUE(StructureKey(rig->editor, kShiftP));
  EXPECT_TRUE(rig->steps.Done());
  EXPECT_FALSE(rig->machine.FollowingClock());
  EXPECT_NE(Slurp(PortsFile()).find("sync=internal\n"), std::string::npos);
}

// A computer without a single port still has the switches: the window lists them alone.
TEST_F(PortsWindowTest, WithoutPortsTheSwitchesAreListedAlone) {
  rig->chooser.ports.clear();
  rig->steps.Then(
      [](pc::Machine& m) {
        EXPECT_EQ(Row(m, kFirstItemRow, 9, 20), "   Clock out: off   ");
        EXPECT_EQ(AttrAt(m, 30, kFirstItemRow), 0x7F);     // the bar on it
        EXPECT_EQ(CharAt(m, 8, kFirstItemRow + 3), 0xC0);  // three rows, then the frame
      },
      kEnter);
  EXPECT_TRUE(StructureKey(rig->editor, kShiftP));
  EXPECT_TRUE(rig->steps.Done());
  EXPECT_TRUE(rig->editor.player.clock.on);
  EXPECT_EQ(MessageLine(), "Clock out: on                   ");
}

}  // namespace
}  // namespace editor::testing
