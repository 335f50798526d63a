// The note preview where the front-end tells when a key is let go: the note ends at the first
// interrupt after its key comes up; a key held past the typematic delay types the note row by
// row as the design's repeat does, and the last one ends at the release. NOTEWRIGHT_PREVIEW=hold
// and keys whose release is not known keep the design's stream byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor/tests/drive_run.h"

namespace editor::testing {
namespace {

// A new pattern, its editor, the cursor on the note place of track 2; the start-up's bytes taken.
constexpr const char* kAtNote = "key Space\nkey Shift+Ins\nkey Ctrl+Enter\nkey Tab\nmidi\n";

// The `midi` lines after the set-up's own.
std::vector<std::string> Midi(const std::string& keys,
                              const std::map<std::string, std::string>& variables = {}) {
  EditorDrive drive;
  DriveResult run = drive.Run(kAtNote + keys + "midi\n", {"/MIDI330"}, variables);
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> lines = run.Lines();
  std::vector<std::string> midi;
  // The first line is the set-up's dump; the closing line is the driver's.
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i].rfind("end:", 0) != 0) midi.push_back(lines[i]);
  return midi;
}

// The preview of note C-3 ('a' in octave 3) with the new track's settings, at interrupt `at`:
// bank, program, the controllers, the note-on.
std::string Preview(int at, const std::string& releaseBefore = "") {
  return std::to_string(at) + ": B0 00 00 C0 00 B0 5B 00 B0 5D 00 B0 0A 40 B0 01 00 E0 00 40 " +
         releaseBefore + "90 24 68";
}

// A key held two seconds: down, the typematic delay (18 interrupts, half a second), then a
// repeat every three interrupts, 18 of them.
std::string HeldTwoSeconds(const std::string& down, const std::string& repeat) {
  std::string keys = down + " a\ntick 18\n";
  for (int i = 0; i < 18; ++i) keys += repeat + " a\ntick 3\n";
  return keys;
}

TEST(PreviewRelease, AKeyPressedForFourTenthsOfASecondSoundsUntilItIsLetGo) {
  // 15 interrupts are 0.41 s; the note ends at the interrupt after the release.
  std::vector<std::string> midi = Midi("down a\ntick 15\nup a\ntick 1\n");
  EXPECT_EQ(midi, (std::vector<std::string>{Preview(0), "16: 80 24 7F"}));
}

TEST(PreviewRelease, AKeyHeldTwoSecondsRepeatsAsTheDesignDoesAndEndsAtTheRelease) {
  std::vector<std::string> released = Midi(HeldTwoSeconds("down", "again") + "up a\ntick 1\n");
  // The design's stream of the same keystrokes: each repeat ends the note before and sounds the
  // next row's.
  std::vector<std::string> design = Midi(HeldTwoSeconds("key", "key") + "tick 1\n");
  ASSERT_EQ(design.size(), 19u);
  EXPECT_EQ(design[0], Preview(0));
  EXPECT_EQ(design[1], Preview(18, "80 24 7F "));
  EXPECT_EQ(design[18], Preview(18 + 17 * 3, "80 24 7F "));
  std::vector<std::string> expected = design;
  expected.push_back("73: 80 24 7F");
  EXPECT_EQ(released, expected);
}

TEST(PreviewRelease, HoldKeepsTheDesignsStream) {
  const std::map<std::string, std::string> hold = {{"NOTEWRIGHT_PREVIEW", "hold"}};
  EXPECT_EQ(Midi(HeldTwoSeconds("down", "again") + "up a\ntick 1\n", hold),
            Midi(HeldTwoSeconds("key", "key") + "tick 1\n"));
  EXPECT_EQ(Midi("down a\ntick 15\nup a\ntick 1\n", hold), std::vector<std::string>{Preview(0)});
  // The design's release points still end it: here the continue key.
  EXPECT_EQ(Midi("down a\ntick 15\nup a\ntick 1\nkey Space\n", hold),
            (std::vector<std::string>{Preview(0), "16: 80 24 7F"}));
}

// The preview belongs to the key that sounds it: a second key takes it over, and letting go of
// the first then ends nothing.
TEST(PreviewRelease, OnlyTheKeyThatSoundsThePreviewEndsIt) {
  std::vector<std::string> midi =
      Midi("down a\ntick 2\ndown s\ntick 2\nup a\ntick 2\nup s\ntick 1\n");
  ASSERT_EQ(midi.size(), 3u);
  EXPECT_EQ(midi[0], Preview(0));
  EXPECT_EQ(midi[1].substr(0, 3), "2: ");
  EXPECT_EQ(midi[1].substr(midi[1].size() - 17), "80 24 7F 90 26 68");  // D-3 on the next row
  EXPECT_EQ(midi[2], "7: 80 26 7F");
}

}  // namespace
}  // namespace editor::testing
