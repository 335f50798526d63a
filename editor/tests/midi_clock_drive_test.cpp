// MIDI clock and transport out in the editor, switched on by NOTEWRIGHT_MIDI_CLOCK=on in its
// environment: the clock runs from start-up; the structure editor's F1 from entry 0 sends
// Start, the pattern editor's play key the song position of row 0 and Continue; the clocks run
// on after the stop.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor/tests/drive_run.h"

namespace editor::testing {
namespace {

const std::map<std::string, std::string> kClockOn = {{"NOTEWRIGHT_MIDI_CLOCK", "on"}};

// The `midi` lines after the set-up's own, without the driver's closing line.
std::vector<std::string> Midi(const std::string& keys,
                              const std::map<std::string, std::string>& variables) {
  EditorDrive drive;
  DriveResult run = drive.Run(keys + "midi\n", {"/MIDI330"}, variables);
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> lines = run.Lines();
  std::vector<std::string> midi;
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i].rfind("end:", 0) != 0) midi.push_back(lines[i]);
  return midi;
}

// A new pattern in entry 0: the structure's play key, two interrupts, the stop key.
constexpr const char* kStructurePlay = "key Space\nkey Shift+Ins\nmidi\nkey F1\ntick 2\n";

TEST(EditorMidiClock, StructurePlayFromEntryZeroSendsStartThenClocksAtSpeedSix) {
  std::vector<std::string> midi = Midi(kStructurePlay, kClockOn);
  ASSERT_GE(midi.size(), 3u);
  // The start's reverb and chorus types, from the main flow; then the first row: Start before
  // its messages, its clock after them; the next interrupt (the row's effects) one clock, at
  // speed 6, after its own messages.
  EXPECT_EQ(midi[0].rfind("0: F0 ", 0), 0u) << midi[0];
  EXPECT_EQ(midi[1].rfind("1: FA ", 0), 0u) << midi[1];
  EXPECT_EQ(midi[1].substr(midi[1].size() - 3), " F8") << midi[1];
  EXPECT_EQ(midi[2].substr(midi[2].size() - 3), " F8") << midi[2];
  EXPECT_EQ(midi[2].find(" F8"), midi[2].size() - 3) << midi[2];
}

TEST(EditorMidiClock, TheClockRunsFromStartUpBeforeAnythingPlays) {
  std::vector<std::string> midi = Midi("key Space\nmidi\ntick 3\n", kClockOn);
  ASSERT_EQ(midi.size(), 3u) << ::testing::PrintToString(midi);
  for (const std::string& line : midi) EXPECT_EQ(line.substr(line.find(':')), ": F8");
}

TEST(EditorMidiClock, OffByDefaultTheStreamHasNoneOfIt) {
  std::vector<std::string> off = Midi(kStructurePlay, {});
  std::vector<std::string> other = Midi(kStructurePlay, {{"NOTEWRIGHT_MIDI_CLOCK", "off"}});
  EXPECT_EQ(off, other);
  for (const std::string& line : off) {
    EXPECT_EQ(line.find(" F8"), std::string::npos) << line;
    EXPECT_EQ(line.find(" FA"), std::string::npos) << line;
  }
}

TEST(EditorMidiClock, PatternPlaySendsRowZeroAndContinueAndTheClockRunsOnAfterItsStop) {
  // The pattern editor's play key on the new pattern, two interrupts, the key again to stop,
  // two interrupts stopped.
  std::vector<std::string> midi = Midi(
      "key Space\nkey Shift+Ins\nkey Ctrl+Enter\nmidi\nkey F1\ntick 2\nkey F1\ntick 2\n", kClockOn);
  ASSERT_GE(midi.size(), 5u) << ::testing::PrintToString(midi);
  EXPECT_EQ(midi[1].rfind("1: F2 00 00 FB ", 0), 0u) << midi[1];
  // Interrupt 2's clock after its messages, then the stop from the main flow: Stop, then the
  // note-offs; then a clock an interrupt, stopped.
  EXPECT_NE(midi[2].find(" F8 FC B0 7B 7F B1 7B 7F"), std::string::npos) << midi[2];
  EXPECT_EQ(midi[3], "3: F8");
  EXPECT_EQ(midi[4], "4: F8");
}

}  // namespace
}  // namespace editor::testing
