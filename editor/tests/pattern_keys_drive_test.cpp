// The cell mode's octave, digit and play keys as a user drives them through the script driver:
// the cells they leave on screen, the preview bytes they send, and the playing slot of the
// order list in the saved soundtrack.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "editor/tests/drive_run.h"
#include "editor/tests/pattern_drive.h"

namespace editor::testing {
namespace {

using namespace pattern_drive;

class CellKeys : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(CellKeys, LeaveTheCellsAndTheCursor) {
  const ScreenCase& c = GetParam();
  ExpectLooks(DriveKeys(c.keys + "screen\nattrs\n"), c.looks);
}

// The cursor row is screen row 29; row q of the pattern stands on screen row 29 + q - cursor row.
INSTANTIATE_TEST_SUITE_P(
    Keys, CellKeys,
    ::testing::Values(
        // Octave 0: a is C-0, the lowest note, and ' reaches F-1 in the next octave.
        ScreenCase{"OctaveZeroReachesFromCZeroToFOne",
                   "key 0\nkey a\nkey '\n",
                   {{0, 27, " 00  0000 C-0 ", ""},
                    {0, 28, " 01  0000 F-1 ", ""},
                    {0, 29, " 02  0000 --- ", ""}}},
        ScreenCase{"OctaveKeyZeroOnANoteMovesItToOctaveZero",
                   "key a\nkey Up\nkey 0\n",
                   {{0, 28, " 00  0000 C-0 ", ""}, {0, 29, " 01  0000 --- ", ""}}},
        // On an empty cell the octave key only sets the octave: the cursor stays for the note.
        ScreenCase{"OctaveKeyOnAnEmptyCellOnlySetsTheOctave",
                   "key 2\nkey a\n",
                   {{0, 28, " 00  0000 C-2 ", ""}, {0, 29, " 01  0000 --- ", ""}}},
        ScreenCase{"OctaveKeyOnACutOnlySetsTheOctave",
                   "key =\nkey Up\nkey 5\nkey Down\nkey a\n",
                   {{0, 27, " 00  0000 cut ", ""},
                    {0, 28, " 01  0000 C-5 ", ""},
                    {10, 29, "---", "4E4E4E"}}},
        // 8 and 9 are no octave keys: the note stays, the cursor too, and s is still D-3.
        ScreenCase{"EightAndNineAreNoOctaveKeys",
                   "key a\nkey Up\nkey 8\nkey 9\nkey s\n",
                   {{0, 28, " 00  0000 D-3 ", ""}, {0, 29, " 01  0000 --- ", ""}}},
        // Speed 2, command 3, parameter 7F; command digit 0 typed over the 3 clears the parameter,
        // speed digit or not, and steps down onto the command digit of the next row.
        ScreenCase{"CommandDigitZeroClearsTheParameterAndStepsDown",
                   Repeat("key Left", 4) + Lines({"key 2", "key Right", "key 3", "key 7", "key f",
                                                  "key Left", "key Left", "key 0"}),
                   {{0, 28, " 00  2000 --- ", ""},
                    {5, 28, "", "08080808"},
                    {0, 29, " 01  0000 --- ", ""},
                    {5, 29, "", "084E0808"}}}),
    CaseName);

// The preview setup of a track of the new song: bank 0, program 0, no reverb or chorus, pan
// 0x40, no modulation, pitch bend centred, all on channel 1.
constexpr const char* kMelodicSetup = "B0 00 00 C0 00 B0 5B 00 B0 5D 00 B0 0A 40 B0 01 00 E0 00 40";

struct PreviewCase {
  const char* name;
  std::string keys;  // with `midi` lines; the last one's dump is checked
  std::string last;
};

void PrintTo(const PreviewCase& c, std::ostream* os) {
  *os << c.name;
}

class OctavePreview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(OctavePreview, SendsExactlyTheseBytes) {
  const PreviewCase& c = GetParam();
  PatternRun run = DriveKeys(c.keys);
  std::vector<std::string> midi = run.Midi();
  ASSERT_FALSE(midi.empty()) << run.result.dumps;
  EXPECT_EQ(midi.back(), c.last);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, OctavePreview,
    ::testing::Values(
        PreviewCase{"OnAnEmptyCellNothing", "midi\nkey 2\nmidi\n", "midi: none"},
        PreviewCase{"OnACutNothing", "key =\nkey Up\nmidi\nkey 2\nmidi\n", "midi: none"},
        // E-5 (key 0x40) still sounds: the new E-2 (key 0x1C) releases it after the setup.
        PreviewCase{"OnANoteReleasesItAndPlaysTheNewOctave",
                    "key 5\nkey d\nkey Up\nmidi\nkey 2\nmidi\n",
                    std::string("0: ") + kMelodicSetup + " 80 40 7F 90 1C 68"},
        PreviewCase{"OctaveZeroPlaysKeyZero", "key 0\nmidi\nkey a\nmidi\n",
                    std::string("0: ") + kMelodicSetup + " 90 00 68"},
        PreviewCase{"OctaveZeroReachesKeySeventeen", "key 0\nmidi\nkey '\nmidi\n",
                    std::string("0: ") + kMelodicSetup + " 90 11 68"}),
    [](const ::testing::TestParamInfo<PreviewCase>& info) { return std::string(info.param.name); });

// The GS reverb and chorus type messages of the new song (Room 1, Chorus 1), which every start
// of the player sends.
constexpr const char* kEffectTypes =
    "F0 41 10 42 12 40 01 30 00 0F F7 F0 41 10 42 12 40 01 38 00 07 F7";

// Three patterns: the order list reads 2, 1, 0, Stop. Pattern 1 is shown, with C-3 on row 0,
// and played with the cursor following. F1 stops it; F1 again starts it over from row 0, through
// order-list entry 127, which the saved soundtrack then holds.
TEST(PatternPlayDrive, FOneTwiceStopsAndStartsTheShownPatternAgainThroughEntry127) {
  const std::string intoPatternOne =
      "key Space\nkey Shift+Ins\nkey Shift+Ins\nkey Shift+Ins\nkey Ctrl+Enter\nkey Shift+Left\n"
      "key Tab\n";
  const std::string save = "key Esc\nkey Down\nkey Enter\n" + Repeat("key Enter", 3);
  EditorDrive drive;
  PatternRun run{drive.Run(intoPatternOne +
                           Lines({"key a", "key T", "midi", "key F1", "midi", "tick 31", "key F1",
                                  "midi", "tick 50", "midi", "key F1", "midi", "tick 1", "screen",
                                  "attrs", "key F1", "key Esc"}) +
                           save),
                 {}};
  ASSERT_EQ(run.result.status, 0) << run.result.output;
  run.lines = run.result.Lines();

  std::vector<std::string> midi = run.Midi();
  ASSERT_GE(midi.size(), 4u) << run.result.dumps;
  // The first start lets the preview note go before the player's first bytes.
  EXPECT_EQ(midi[1], std::string("0: 80 24 7F ") + kEffectTypes);
  // Stopped: fifty ticks send nothing.
  EXPECT_EQ(midi[midi.size() - 2], "midi: none");
  // Started again: the player's reset, not a resume that would send nothing.
  EXPECT_EQ(midi.back(), std::string("81: ") + kEffectTypes);

  // One tick after the new start the cursor follows onto row 0 of pattern 1, the playing row
  // (0x10 on every cell but the cursor's).
  ExpectLooks(run, {{0, 29, " 00  0000 C-3 ", "101818101018181818104E4E4E10"},
                    {14, 45, "Pattern 01      ", ""}});

  std::string bytes = drive.ReadFile("UNTITLED.TRK");
  ASSERT_GE(bytes.size(), 12288u);
  EXPECT_EQ(uint8_t(bytes[0x0E]), 3);  // three patterns
  const uint8_t order[] = {2, 1, 0, 0xFF};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(uint8_t(bytes[0x453 + i]), order[i]) << "entry " << i;
  EXPECT_EQ(uint8_t(bytes[0x453 + 127]), 1);  // the playing slot holds the shown pattern
  EXPECT_EQ(uint8_t(bytes[0x4D3 + 127]), 0);  // with no transpose
}

}  // namespace
}  // namespace editor::testing
