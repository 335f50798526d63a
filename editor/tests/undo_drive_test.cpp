// Ctrl+Z and Ctrl+Y as a user meets them: the change undone, the cursor back where it was made,
// and a word in the message area.
#include <gtest/gtest.h>

#include "editor/tests/drive_run.h"
#include "editor/tests/screen_reference.h"

namespace editor::testing {
namespace {

Screen After(const std::string& keys) {
  EditorDrive drive;
  DriveResult run = drive.Run("key Space\n" + keys + "screen\nattrs\n");
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<Screen> screens = Screens(run);
  if (screens.size() != 1) {
    ADD_FAILURE() << run.dumps;
    return Screen{std::vector<std::string>(50, std::string(80, ' ')),
                  std::vector<std::string>(50, std::string(160, '0'))};
  }
  return screens[0];
}

constexpr const char* kThreePatterns = "key Shift+Ins\nkey Shift+Ins\nkey Shift+Ins\n";

TEST(UndoKeys, CtrlZPutsTheEntryAndTheCursorBackAndSaysSo) {
  Screen screen =
      After(std::string(kThreePatterns) + "key Down\nkey Down\nkey Del\nkey Home\nkey Ctrl+z\n");
  EXPECT_EQ(screen.Text(6, 4, 23), "00 Pattern 02       +00");
  EXPECT_EQ(screen.Text(8, 4, 23), "02 Pattern 00       +00");
  EXPECT_EQ(screen.Text(9, 4, 23), "03 Stop!            +00");
  EXPECT_EQ(screen.Attributes(8, 7, 1), "4E");  // the cursor on the entry that was deleted
  EXPECT_EQ(screen.Text(2, 3, 32), "Undone: entry deleted           ");
}

TEST(UndoKeys, CtrlYDoesItAgain) {
  Screen screen =
      After(std::string(kThreePatterns) + "key Down\nkey Down\nkey Del\nkey Ctrl+z\nkey Ctrl+y\n");
  EXPECT_EQ(screen.Text(8, 4, 23), "02 Stop!            +00");
  EXPECT_EQ(screen.Text(2, 3, 32), "Redone: entry deleted           ");
}

TEST(UndoKeys, UndoingANewPatternGivesItsMemoryBack) {
  Screen before = After("");
  Screen screen = After(std::string(kThreePatterns) + "key Ctrl+z\nkey Ctrl+z\nkey Ctrl+z\n");
  EXPECT_EQ(screen.Text(6, 4, 23), "00 Stop!            +00");
  EXPECT_EQ(screen.Text(44, 25, 4), " 12k");
  EXPECT_EQ(screen.Text(48, 14, 3), before.Text(48, 14, 3));  // the free memory figure
}

TEST(UndoKeys, AnErasedSoundtrackComesBack) {
  Screen screen = After(std::string(kThreePatterns) +
                        "key Enter\ntype Chorus\nkey Enter\nkey Enter\nkey E\nkey y\nkey Ctrl+z\n");
  EXPECT_EQ(screen.Text(6, 4, 23), "00 Chorus           +00");
  EXPECT_EQ(screen.Text(44, 25, 4), " 30k");
  EXPECT_EQ(screen.Text(2, 3, 32), "Undone: erase all               ");
}

// In the pattern editor the pattern shown must not go away under the cursor: a step that adds
// or removes patterns is left to the structure editor, and the message area says so; the
// pattern's own edits are undone there as anywhere.
TEST(UndoKeys, ThePatternEditorSendsPatternStepsToTheStructureEditor) {
  const std::string intoPattern = "key Shift+Ins\nkey Ctrl+Enter\n";
  Screen refused = After(intoPattern + "key Ctrl+z\n");
  EXPECT_EQ(refused.Text(2, 3, 32), "Undo in the structure editor    ");
  Screen back = After(intoPattern + "key Ctrl+z\nkey Esc\nkey Ctrl+z\n");
  EXPECT_EQ(back.Text(6, 4, 23), "00 Stop!            +00");
  EXPECT_EQ(back.Text(2, 3, 32).substr(0, 8), "Undone: ");
}

// Listening is no edit: F1 in the pattern editor neither becomes the step Ctrl+Z takes back nor
// ends the redo line.
TEST(UndoKeys, PlayingThePatternLeavesTheHistoryAlone) {
  // Pattern 01, so that F1 changes the slot it plays the pattern through.
  const std::string note = "key Shift+Ins\nkey Shift+Ins\nkey Ctrl+Enter\nkey Tab\nkey a\n";
  const std::string listen = "key F1\ntick 10\nkey F1\n";
  Screen undone = After(note + listen + "key Ctrl+z\n");
  EXPECT_EQ(undone.Text(2, 3, 32), "Undone: note                    ");
  Screen redone = After(note + "key Ctrl+z\n" + listen + "key Ctrl+y\n");
  EXPECT_EQ(redone.Text(2, 3, 32), "Redone: note                    ");
}

// The words of an undo stay about four seconds (146 interrupts) or until the next key that
// changes the soundtrack; then the line is as it was before them. A key that changes nothing
// leaves them.
TEST(UndoKeys, TheWordsGoAfterAFewSecondsOrAtTheNextChange) {
  struct Case {
    std::string after;  // what follows the undo
    bool shown;
  };
  const Case cases[] = {{"tick 145\n", true},
                        {"tick 146\n", false},
                        {"tick 100\nkey Down\nkey Up\ntick 45\n", true},
                        {"key Down\n", true},
                        {"key Ins\n", false},              // a new entry
                        {"key Shift+Ins\n", false},        // a new pattern
                        {"key Ctrl+y\ntick 145\n", true},  // new words start their own time
                        {"key Ctrl+y\ntick 146\n", false}};
  const Screen before = After(kThreePatterns);
  const std::string undo =
      std::string(kThreePatterns) + "key Down\nkey Down\nkey Del\nkey Ctrl+z\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    Screen screen = After(undo + c.after);
    if (c.shown) {
      EXPECT_TRUE(screen.Text(2, 3, 8) == "Undone: " || screen.Text(2, 3, 8) == "Redone: ")
          << screen.Text(2, 3, 32);
    } else {
      EXPECT_EQ(screen.Text(2, 0, 80), before.Text(2, 0, 80));
      EXPECT_EQ(screen.Attributes(2, 0, 80), before.Attributes(2, 0, 80));
    }
  }
}

// The pattern editor's word on where an undo works goes the same way.
TEST(UndoKeys, WhereAnUndoWorksIsSaidForAFewSeconds) {
  const std::string intoPattern = "key Shift+Ins\nkey Ctrl+Enter\nkey Ctrl+z\n";
  EXPECT_EQ(After(intoPattern + "tick 145\n").Text(2, 3, 32), "Undo in the structure editor    ");
  EXPECT_EQ(After(intoPattern + "tick 146\n").Text(2, 3, 32), std::string(32, ' '));
  // Tab moves to a note place and changes nothing; the note is a change.
  EXPECT_EQ(After(intoPattern + "key Tab\n").Text(2, 3, 32), "Undo in the structure editor    ");
  EXPECT_EQ(After(intoPattern + "key Tab\nkey a\n").Text(2, 3, 32), std::string(32, ' '));
}

TEST(UndoKeys, NothingToUndoIsIgnored) {
  Screen screen = After("key Ctrl+z\nkey Ctrl+y\n");
  EXPECT_EQ(screen.Text(2, 3, 32), std::string(32, ' '));
}

}  // namespace
}  // namespace editor::testing
