// The track-settings mode, in process: entering and leaving, the field walk, hexadecimal entry,
// + and -, the star, the edit door, the mute and play keys.
#include <gtest/gtest.h>

#include <string>

#include "editor/tests/settings_rig.h"

namespace editor {
namespace {

using namespace settings_testing;

// ---- Entering and leaving

TEST_F(SettingsMode, EnteringPutsTheCursorOnTheNoteAndTheFirstField) {
  Cursor(3, 2, 1);
  editor.pattern.settingsField = 3;
  editor.pattern.showCellCursor = 1;
  editor.structure.showStructureCursor = 1;
  Then([this](pc::Machine&) {
    EXPECT_EQ(editor.pattern.cursorColumn, 14);
    EXPECT_EQ(editor.pattern.settingsField, 0);
    EXPECT_EQ(editor.pattern.showSettingsCursor, 1);
    EXPECT_EQ(editor.pattern.showCellCursor, 0);
    EXPECT_EQ(editor.structure.showStructureCursor, 0);
    Push("<esc>");
  });
  TrackSettingsMode(editor);
  EXPECT_EQ(editor.pattern.showSettingsCursor, 0);
  EXPECT_EQ(editor.pattern.firstTrack, 3);
  EXPECT_TRUE(steps.Done());
}

struct LeaveCase {
  std::string keys;
  int keysLeft;  // keys of the script the mode did not read before handing back
};

class LeavingTest : public SettingsMode, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingTest, HandsBackToTheCellMode) {
  Run(GetParam().keys);
  EXPECT_EQ(KeysLeft(), GetParam().keysLeft);
}

INSTANTIATE_TEST_SUITE_P(Keys, LeavingTest,
                         ::testing::Values(LeaveCase{"<esc>55", 2}, LeaveCase{"<up>55", 2},
                                           LeaveCase{"<right><up>55", 2},
                                           // Down to the reverb, up again, and up out.
                                           LeaveCase{"<down><up><up>5", 1},
                                           // From the pan the way up takes two rows.
                                           LeaveCase{"<down><down><up><up><up>5", 1},
                                           // Ctrl+Enter, Home, End, PgUp, Ins and F3 do nothing.
                                           LeaveCase{"\n<home><end><pgup><pgdn><ins><f3><esc>5",
                                                     1}));

// ---- The field walk

struct WalkCase {
  int first, visible, field;  // where the settings cursor starts
  std::string keys;
  int wantFirst, wantColumn, wantField;
};

class FieldWalkTest : public SettingsMode, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(FieldWalkTest, MovesThroughTheFieldsAndTracks) {
  const WalkCase& c = GetParam();
  Cursor(c.first, c.visible);
  // Entering starts on field 0; the walk to the starting field is part of the test's keys.
  std::string toField = c.field == 1   ? "<right>"
                        : c.field == 2 ? "<down>"
                        : c.field == 3 ? "<down><right>"
                        : c.field == 4 ? "<down><down>"
                                       : "";
  Then([this, c](pc::Machine&) {
    EXPECT_EQ(editor.pattern.firstTrack, c.wantFirst);
    EXPECT_EQ(editor.pattern.cursorColumn, c.wantColumn);
    EXPECT_EQ(editor.pattern.settingsField, c.wantField);
    Push("<esc>");
  });
  Run(toField + c.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FieldWalkTest,
    ::testing::Values(
        // Down and Up between the rows.
        WalkCase{0, 0, 0, "<down>", 0, 4, 2}, WalkCase{0, 0, 1, "<down>", 0, 4, 3},
        WalkCase{0, 0, 2, "<down>", 0, 4, 4}, WalkCase{0, 0, 3, "<down>", 0, 4, 4},
        WalkCase{0, 0, 4, "<down>", 0, 4, 4}, WalkCase{0, 0, 4, "<up>", 0, 4, 2},
        WalkCase{0, 0, 3, "<up>", 0, 4, 1}, WalkCase{0, 0, 2, "<up>", 0, 4, 0},
        // Right along row 40: I to V, V to the I of the next track.
        WalkCase{0, 2, 0, "<right>", 0, 14, 1}, WalkCase{0, 2, 1, "<right>", 0, 19, 0},
        // Row 41 likewise; row 42 from P to P.
        WalkCase{0, 2, 3, "<right>", 0, 19, 2}, WalkCase{0, 2, 4, "<right>", 0, 19, 4},
        // On the last visible track the view scrolls one track, the cursor staying there.
        WalkCase{0, 7, 1, "<right>", 1, 39, 0}, WalkCase{23, 7, 3, "<right>", 24, 39, 2},
        // On track 32 nothing lies further right: the walk goes back to the row's first field.
        WalkCase{24, 7, 1, "<right>", 24, 39, 0}, WalkCase{24, 7, 4, "<right>", 24, 39, 4},
        // Left: V to I, I to the V of the previous track, on its note.
        WalkCase{0, 3, 1, "<left>", 0, 19, 0}, WalkCase{0, 3, 0, "<left>", 0, 14, 1},
        WalkCase{0, 3, 2, "<left>", 0, 14, 3}, WalkCase{0, 3, 4, "<left>", 0, 14, 4},
        // In the first visible track Left scrolls back and stays on position 0...
        WalkCase{5, 0, 0, "<left>", 4, 0, 1}, WalkCase{0, 0, 0, "<left>", 0, 0, 1},
        // ...and the next step to the right starts from the note again.
        WalkCase{5, 0, 0, "<left><right>", 4, 9, 0},
        WalkCase{5, 0, 0, "<left><left><left>", 3, 0, 1},
        // Tab and Shift+Tab, from the note position whatever position the cursor is on.
        WalkCase{0, 3, 2, "<tab>", 0, 24, 2}, WalkCase{2, 7, 0, "<tab>", 3, 39, 0},
        WalkCase{5, 0, 0, "<left><tab>", 4, 9, 1}, WalkCase{0, 3, 4, "<stab>", 0, 14, 4},
        WalkCase{5, 0, 0, "<stab>", 4, 4, 0}, WalkCase{0, 0, 0, "<stab>", 0, 4, 0},
        // The field stays when the track changes.
        WalkCase{0, 1, 3, "<tab><tab><stab>", 0, 14, 3}));

TEST_F(SettingsMode, ShiftLeftAndRightChangeThePatternWithinTheAllocatedOnes) {
  editor.pattern.shownPattern = 1;
  Then([this](pc::Machine&) {
    EXPECT_EQ(editor.pattern.shownPattern, 2);  // the last of the three
    EXPECT_EQ(editor.pattern.settingsField, 1);
    Push("<sleft><sleft><sleft>");
  });
  Then([this](pc::Machine&) {
    EXPECT_EQ(editor.pattern.shownPattern, 0);
    // The settings now written are those of the shown pattern, in the field kept.
    Push("12<esc>");
  });
  Run("<right><sright><sright>");
  EXPECT_EQ(Byte(TrackSetting::Velocity, 0, 0), 0x12);
  EXPECT_EQ(Byte(TrackSetting::Velocity, 0, 2), 0x68);
}

TEST_F(SettingsMode, ThePatternKeysRestWhileTheCursorsFollowTheMusic) {
  editor.pattern.shownPattern = 1;
  editor.pattern.traceMode = 1;
  editor.player.playing = player::kPlaying;
  Run("<sright><sleft><sleft><right><esc>");
  EXPECT_EQ(editor.pattern.shownPattern, 1);
  EXPECT_EQ(editor.pattern.settingsField, 1);  // plain Right still walks
}

// ---- Hexadecimal entry

struct DigitCase {
  std::string toField;  // keys from field 0 to the field
  TrackSetting kind;
  uint8_t before;
  std::string digits;
  uint8_t after;
};

class DigitEntryTest : public SettingsMode, public ::testing::WithParamInterface<DigitCase> {};

TEST_P(DigitEntryTest, ShiftsTheDigitInUnderTheMask) {
  const DigitCase& c = GetParam();
  Cursor(8, 4);  // track 13
  Byte(c.kind, 12) = c.before;
  Run(c.toField + c.digits + "<esc>");
  EXPECT_EQ(Byte(c.kind, 12), c.after);
}

INSTANTIATE_TEST_SUITE_P(Fields, DigitEntryTest,
                         ::testing::Values(
                             // Three digits leave the last two; the star stays as it was.
                             DigitCase{"<right>", TrackSetting::Velocity, 0x68, "7f9", 0x79},
                             DigitCase{"<right>", TrackSetting::Velocity, 0xE8, "7f9", 0xF9},
                             DigitCase{"<right>", TrackSetting::Velocity, 0x79, "80", 0x00},
                             DigitCase{"<right>", TrackSetting::Velocity, 0xF9, "80", 0x80},
                             // The instrument takes every byte.
                             DigitCase{"", TrackSetting::Instrument, 0x12, "ab", 0xAB},
                             DigitCase{"", TrackSetting::Instrument, 0xFF, "3", 0xF3},
                             DigitCase{"", TrackSetting::Instrument, 0x00, "fe", 0xFE},
                             // Upper-case A to F are no digits (C opens a list, cancelled here).
                             DigitCase{"<down><right>", TrackSetting::Chorus, 0x00, "dA", 0x0D},
                             DigitCase{"<down>", TrackSetting::Reverb, 0x05, "9e", 0x1E},
                             // A reverb byte a file brought with bit 7 keeps it.
                             DigitCase{"<down>", TrackSetting::Reverb, 0x85, "1", 0xD1},
                             DigitCase{"<down><down>", TrackSetting::Pan, 0x40, "c", 0x0C}));

// ---- + and -, the star

struct StepCase {
  song::InstrumentSet set;
  std::string toField;
  TrackSetting kind;
  uint8_t before;
  char key;
  uint8_t after;
};

class StepTest : public SettingsMode, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, StepsWithinTheFieldsRange) {
  const StepCase& c = GetParam();
  UseSet(c.set);
  Byte(c.kind, 0) = c.before;
  Run(c.toField + c.key + "<esc>");
  EXPECT_EQ(Byte(c.kind, 0), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, StepTest,
    ::testing::Values(
        // Velocity, pan, reverb and chorus wrap around 0..127; the star stays.
        StepCase{GS, "<right>", TrackSetting::Velocity, 0x7F, '+', 0x00},
        StepCase{GS, "<right>", TrackSetting::Velocity, 0xFF, '+', 0x80},
        StepCase{GS, "<right>", TrackSetting::Velocity, 0x80, '-', 0xFF},
        StepCase{GS, "<right>", TrackSetting::Velocity, 0xE8, '-', 0xE7},
        StepCase{GS, "<down><down>", TrackSetting::Pan, 0x00, '-', 0x7F},
        StepCase{GS, "<down><down>", TrackSetting::Pan, 0x40, '+', 0x41},
        StepCase{GS, "<down>", TrackSetting::Reverb, 0x7F, '+', 0x00},
        StepCase{GS, "<down><right>", TrackSetting::Chorus, 0x00, '-', 0x7F},
        // The instrument stops at the ends of its list and of the drum sets.
        StepCase{GS, "", kInstrument, 188, '+', 188}, StepCase{GS, "", kInstrument, 127, '+', 128},
        StepCase{GM, "", kInstrument, 127, '+', 127},
        StepCase{MT32, "", kInstrument, 127, '+', 127},
        StepCase{MT32, "", kInstrument, 126, '+', 127}, StepCase{GS, "", kInstrument, 0, '-', 0},
        StepCase{GS, "", kInstrument, 1, '-', 0}, StepCase{GS, "", kInstrument, 0xF8, '+', 0xF8},
        StepCase{GS, "", kInstrument, 0xF0, '-', 0xF0},
        StepCase{GS, "", kInstrument, 0xF3, '-', 0xF2},
        StepCase{GS, "", kInstrument, 0xF3, '+', 0xF4},
        // A track without an instrument: + gives the first one, - leaves it without.
        StepCase{GS, "", kInstrument, 0xFF, '+', 0x00},
        StepCase{GM, "", kInstrument, 0xFF, '-', 0xFF}));

TEST_F(SettingsMode, BackslashTogglesTheStarFromAnyField) {
  Byte(TrackSetting::Velocity, 0) = 0x5A;
  Then([this](pc::Machine&) {
    EXPECT_EQ(Byte(TrackSetting::Velocity, 0), 0xDA);
    Push("\\<esc>");
  });
  Run("<down><down>\\");  // on the pan field
  EXPECT_EQ(Byte(TrackSetting::Velocity, 0), 0x5A);
  EXPECT_EQ(Byte(TrackSetting::Pan, 0), 0x40);
}

TEST_F(SettingsMode, ChangesGoThroughTheEditDoor) {
  editor.pattern.shownPattern = 2;
  Cursor(0, 5);
  Run("4+\\<esc>");
  ASSERT_EQ(recorder.actions.size(), 3u);
  for (EditAction action : recorder.actions) EXPECT_EQ(action, EditAction::TrackSetting);
  ASSERT_EQ(recorder.changes.size(), 3u);
  const int instrument = 0x553 + 2 * 32 + 5, velocity = 0xD53 + 2 * 32 + 5;
  EXPECT_EQ(recorder.changes[0].offset, instrument);
  EXPECT_EQ(recorder.changes[0].after, 0x04);
  EXPECT_EQ(recorder.changes[1].offset, instrument);
  EXPECT_EQ(recorder.changes[1].after, 0x05);
  EXPECT_EQ(recorder.changes[2].offset, velocity);
  EXPECT_EQ(recorder.changes[2].after, 0xE8);
  for (const auto& change : recorder.changes) EXPECT_EQ(change.block, SongPlace::kHeader);
}

// ---- Mute and play keys

TEST_F(SettingsMode, MuteKeysAsInTheCellMode) {
  Cursor(8, 2);  // track 11
  editor.player.muted[4] = 1;
  Then([this](pc::Machine&) {
    for (int track = 0; track < 32; ++track) {
      EXPECT_EQ(editor.player.muted[track], track == 10 || track == 4 ? 0 : 1) << track;
    }
    Push("S!*M<esc>");
  });
  Run("S");
  for (int track = 0; track < 32; ++track) {
    EXPECT_EQ(editor.player.muted[track], track == 4 || track == 8 || track == 15 || track == 10)
        << track;
  }
}

TEST_F(SettingsMode, F1PlaysTheShownPatternAndStopsIt) {
  editor.pattern.shownPattern = 2;
  editor.soundtrack.header.orderTranspose(127) = 5;
  Then([this](pc::Machine&) {
    EXPECT_NE(editor.player.playing, 0);
    EXPECT_EQ(editor.soundtrack.header.orderEntry(127), 2);
    EXPECT_EQ(editor.soundtrack.header.orderTranspose(127), 0);
    EXPECT_EQ(editor.player.orderPos, 127);
    EXPECT_EQ(editor.player.followOrder, 0);
    EXPECT_NE(editor.player.patternBlocks[2], nullptr);
    EXPECT_EQ(editor.player.patternBlocks[3], nullptr);  // no block of its own
    Push("<f1>");
  });
  Then([this](pc::Machine&) {
    EXPECT_EQ(editor.player.playing, 0);
    Push("<esc>");
  });
  Run("<f1>");
}

}  // namespace
}  // namespace editor
