// The structure editor through the keyboard, as a user drives it: what the structure view shows
// after each sequence of keys.
#include <gtest/gtest.h>

#include "editor/tests/drive_run.h"
#include "editor/tests/screen_reference.h"

namespace editor::testing {
namespace {

// Line k of the structure view: entry number, name and transpose (columns 4 to 26).
std::string Line(const Screen& screen, int k) {
  // The 23 columns are two digits, a blank, 16 of name, a blank and three of transpose. Names
  // therefore start at column 7 and transposes at column 24, the positions the attribute checks
  // use.
  return screen.Text(6 + k, 4, 23);
}

// Runs past the splash, then `keys` (script lines), and returns the screen they leave.
Screen After(const std::string& keys, const std::vector<std::string>& arguments = {"/MIDI330"}) {
  EditorDrive drive;
  // Both dumps are taken after the last key with nothing between them, so text and attributes
  // describe the same moment.
  DriveResult run = drive.Run("key Space\n" + keys + "screen\nattrs\n", arguments);
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<Screen> screens = Screens(run);
  if (screens.size() != 1) {
    ADD_FAILURE() << "no screen dump in:\n" << run.dumps;
    // A blank page of full size lets the caller's checks fail in the normal way instead of reading
    // past the end. Attribute rows are 160 characters because each of the 80 cells takes two hex
    // digits.
    return Screen{std::vector<std::string>(50, std::string(80, ' ')),
                  std::vector<std::string>(50, std::string(160, '0'))};
  }
  return screens[0];
}

std::string Repeat(const std::string& line, int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += line;
  return keys;
}

// Sixteen cells of attribute 4E, one for each column of the name.
constexpr const char* kCursorOnName = "4E4E4E4E4E4E4E4E4E4E4E4E4E4E4E4E";

struct StructureCase {
  const char* name;
  std::string keys;
  std::vector<std::string> lines;  // the first lines of the view
  int cursorLine;                  // the line holding the cursor on the name column
};

class StructureKeys : public ::testing::TestWithParam<StructureCase> {};

// Only the lines a case lists are compared, so whatever stands below them is left open. The cursor
// is checked by its colour across the whole name column.
TEST_P(StructureKeys, ShowTheStructureTheyMade) {
  const StructureCase& c = GetParam();
  Screen screen = After(c.keys);
  for (size_t k = 0; k < c.lines.size(); ++k) EXPECT_EQ(Line(screen, int(k)), c.lines[k]) << k;
  EXPECT_EQ(screen.Attributes(6 + c.cursorLine, 7, 16), kCursorOnName);
}

// Padded to the full 16 columns, since Line returns the trailing blanks too.
const std::string kStop = "Stop!           ";
const std::string kPattern00 = "Pattern 00      ";

// Numbers on the screen are hexadecimal. Twenty patterns are 00 to 13, so typing 25 falls outside
// and gives 00; forty are 00 to 27, so 25 stands. Of 65 Shift+Ins the first 64 make patterns 00 to
// 3F, and the last repeats 3F. The view has eight lines: after seven Downs the cursor is on the
// bottom one, and the eighth scrolls Stop! into it. Of 127 Ins, 126 fill entries 00 to 7D with
// Stop! at 7E, and the last adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, StructureKeys,
    ::testing::Values(
        StructureCase{"NewSoundtrackIgnoresDownRightDelAndEnter",
                      "key Down\nkey Right\nkey Del\nkey Enter\n",
                      {"00 " + kStop + " +00"},
                      0},
        StructureCase{"InsAllocatesOnlyTheFirstPatternShiftInsTheNext",
                      "key Ins\nkey Ins\nkey Shift+Ins\n",
                      {"00 Pattern 01       +00", "01 " + kPattern00 + " +00",
                       "02 " + kPattern00 + " +00", "03 " + kStop + " +00"},
                      0},
        StructureCase{
            "SixtyFourPatternsThenShiftInsRepeatsPattern63",
            Repeat("key Shift+Ins\n", 65),
            {"00 Pattern 3F       +00", "01 Pattern 3F       +00", "02 Pattern 3E       +00"},
            0},
        StructureCase{"TwoFiveGivesPatternZeroWithTwentyPatterns",
                      Repeat("key Shift+Ins\n", 20) + "key 0\nkey 2\nkey 5\n",
                      {"00 " + kPattern00 + " +00", "01 Pattern 12       +00"},
                      0},
        StructureCase{"TwoFiveGivesPattern25WithFortyPatterns",
                      Repeat("key Shift+Ins\n", 40) + "key 0\nkey 2\nkey 5\n",
                      {"00 Pattern 25       +00", "01 Pattern 26       +00"},
                      0},
        StructureCase{"GoToTargetsAreTypedAndStopComesBack",
                      "key g\nkey 1\nkey 0\n",
                      {"00 Go to #10        +10"},
                      0},
        StructureCase{"StopFromGoTo", "key g\nkey 7\nkey s\n", {"00 " + kStop + " +07"}, 0},
        StructureCase{
            "DownOnTheBottomLineScrollsOntoStop",
            Repeat("key Ins\n", 8) + Repeat("key Down\n", 7) + "key Right\nkey Down\n",
            {"01 " + kPattern00 + " +00", "02 " + kPattern00 + " +00", "03 " + kPattern00 + " +00",
             "04 " + kPattern00 + " +00", "05 " + kPattern00 + " +00", "06 " + kPattern00 + " +00",
             "07 " + kPattern00 + " +00", "08 " + kStop + " +00"},
            7},
        StructureCase{
            "AFullStructureTakesNoMoreEntries",
            Repeat("key Ins\n", 127) + "key End\n",
            {"77 " + kPattern00 + " +00", "78 " + kPattern00 + " +00", "79 " + kPattern00 + " +00",
             "7A " + kPattern00 + " +00", "7B " + kPattern00 + " +00", "7C " + kPattern00 + " +00",
             "7D " + kPattern00 + " +00", "7E " + kStop + " +00"},
            7},
        StructureCase{
            "DeleteMovesTheFollowingEntriesUp",
            "key Shift+Ins\nkey Shift+Ins\nkey Shift+Ins\nkey Down\nkey Del\n",
            {"00 Pattern 02       +00", "01 " + kPattern00 + " +00", "02 " + kStop + " +00"},
            1},
        StructureCase{"PlusAndMinusStayInsideThePatterns",
                      "key Shift+Ins\nkey Shift+Ins\nkey +\nkey -\nkey -\nkey -\n",
                      {"00 " + kPattern00 + " +00"},
                      0},
        StructureCase{"RenameIsKeptAfterEscOnceStored",
                      "key Ins\nkey Enter\ntype Intro\nkey Enter\nkey Esc\n",
                      {"00 Intro            +00", "01 " + kStop + " +00"},
                      0},
        StructureCase{"UpperCaseYDoesNotErase",
                      "key Ins\nkey E\nkey Y\nkey n\n",
                      {"00 " + kPattern00 + " +00", "01 " + kStop + " +00"},
                      0},
        StructureCase{"LowerCaseYErases",
                      "key Shift+Ins\nkey Shift+Ins\nkey E\nkey y\n",
                      {"00 " + kStop + " +00"},
                      0}),
    [](const ::testing::TestParamInfo<StructureCase>& info) { return info.param.name; });

// The keys are typed on the transpose column of entry 00, which starts at +00.
struct TransposeCase {
  std::string keys;
  std::string shown;
};

class TransposeDigits : public ::testing::TestWithParam<TransposeCase> {};

// Ins first makes an entry that names a pattern, and Right moves the cursor from its name to its
// transpose.
TEST_P(TransposeDigits, KeepTheDirectionAndSixBits) {
  Screen screen = After("key Ins\nkey Right\n" + GetParam().keys);
  EXPECT_EQ(screen.Text(6, 24, 3), GetParam().shown);
  EXPECT_EQ(screen.Attributes(6, 24, 3), "4E4E4E");  // the cursor on the transpose column
}

// Each digit shifts the value left by four bits and six bits are kept. After 1 and 2 the value is
// 12; a 4 makes 124, of which 24 remains. Typing 4 and 0 makes 40, which has none of the six bits
// set, so +00 is left. The sign is held apart from the digits: "-" typed first survives them, and
// typed last it turns +12 into -12.
INSTANTIATE_TEST_SUITE_P(Cases, TransposeDigits,
                         ::testing::Values(TransposeCase{"key 1\nkey 2\n", "+12"},
                                           TransposeCase{"key 1\nkey 2\nkey -\n", "-12"},
                                           TransposeCase{"key 4\nkey 0\n", "+00"},
                                           TransposeCase{"key -\nkey 1\nkey 2\nkey 4\n", "-24"},
                                           TransposeCase{"key -\nkey +\nkey f\n", "+0F"}));

// Neither the capital Y nor Enter answers the question, so the box must still be up when the
// screen is dumped.
TEST(StructureEditor, TheEraseBoxAsksAndIgnoresOtherKeys) {
  Screen screen = After("key Ins\nkey E\nkey Y\nkey Enter\n");
  EXPECT_EQ(screen.Text(28, 22, 38), "  Are You sure to clear soundtrack?   ");
  EXPECT_EQ(screen.Text(29, 22, 37), "        <Y> - Yes     <N> - No       ");
  // The cell one row above and one column left of the text, which shows the box's own colour
  // around it.
  EXPECT_EQ(screen.Attributes(27, 21, 1), "4F");
}

// The digits typed after "g" set the go-to's target, and the same value appears in the transpose
// column: 0 and then a give #0A and +0A.
TEST(StructureEditor, AGoToHidesWhatFollowsIt) {
  Screen screen = After("key g\nkey 0\nkey a\n");
  EXPECT_EQ(Line(screen, 0), "00 Go to #0A        +0A");
  // The go-to line's own transpose column and every line below it are black on black.
  EXPECT_EQ(screen.Attributes(6, 23, 4), "00000000");
  // The text is still in these cells, so only the attributes can show that it is hidden. The 46
  // zeros are two digits for each of the 23 columns, over the seven lines below the go-to.
  for (int k = 1; k < 8; ++k) EXPECT_EQ(screen.Attributes(6 + k, 4, 23), std::string(46, '0')) << k;
}

TEST(StructureEditor, TheSongSizeCountsSixKilobytesAPattern) {
  // Twenty patterns of 6 KB make 120, so 12 of the 132 KB shown are not pattern data.
  Screen screen = After(Repeat("key Shift+Ins\n", 20));
  EXPECT_EQ(screen.Text(44, 25, 4), "132k");
}

TEST(StructureEditor, TraceFollowsThePlayedEntryAndLocksTheCursorKeys) {
  // Two empty patterns of 64 rows at speed 6: entry 1 plays from about the 385th tick.
  Screen playing = After("key Shift+Ins\nkey Shift+Ins\nkey T\nkey F1\ntick 400\nkey Up\n");
  // Row 7 is entry 01. Trace took the cursor there, and the Up that followed did not bring it
  // back.
  EXPECT_EQ(playing.Attributes(7, 7, 16), kCursorOnName);
  EXPECT_EQ(playing.Attributes(7, 4, 2), "1818");  // the played entry on blue
  // Entry 00 has lost the blue again, so the mark moves with the music and does not pile up.
  EXPECT_EQ(playing.Attributes(6, 4, 2), "0808");

  // The same run with a second F1 to stop before Up. The cursor is still on entry 01 where trace
  // left it, and now Up does move it to entry 00.
  Screen stopped = After("key Shift+Ins\nkey Shift+Ins\nkey T\nkey F1\ntick 400\nkey F1\nkey Up\n");
  EXPECT_EQ(stopped.Attributes(6, 7, 16), kCursorOnName);
  // Stopping also takes the blue mark off the entry that was playing.
  EXPECT_EQ(stopped.Attributes(7, 4, 2), "0808");
}

TEST(StructureEditor, TraceCannotBeSwitchedWhilePlaying) {
  // "T" during playback is refused, so the cursor stays where it was while the music moves on.
  Screen screen = After("key Shift+Ins\nkey Shift+Ins\nkey F1\nkey T\ntick 400\n");
  // At tick 400 the music is in entry 01, past the 384 ticks of entry 00. With trace on the cursor
  // would be on row 7 as well, so finding it on row 6 shows that "T" had no effect.
  EXPECT_EQ(screen.Attributes(6, 7, 16), kCursorOnName);
  EXPECT_EQ(screen.Attributes(7, 4, 2), "1818");
}

TEST(StructureEditor, ResumeBeforeAnyPlaybackSendsNothing) {
  EditorDrive drive;
  // The allocating insertion stops the player, which silences every channel; F2 then has no
  // playback of this soundtrack to continue.
  DriveResult run = drive.Run("key Space\nkey Shift+Ins\nmidi\nkey F2\ntick 20\nmidi\n");
  std::vector<std::string> lines = run.Lines();
  ASSERT_EQ(lines.size(), 3u) << run.dumps;
  // The second `midi` dump. The first one came before F2 and took the bytes sent by the insertion,
  // so this one covers just F2 and the 20 ticks after it.
  EXPECT_EQ(lines[1], "midi: none");
}

}  // namespace
}  // namespace editor::testing
