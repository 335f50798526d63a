// The main menu as a user meets it: the choice it remembers, the GS effect type lists while
// the music plays, the DOS shell and the other entries, through the script driver.
#include "editor/tests/menu_drive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace editor::testing {
namespace {

using namespace menu_drive;

TEST(MainMenu, OpensOnTheLastChoiceAndACancelLeavesIt) {
  EditorDrive drive;
  DriveResult result = Session(drive, Menu(1) +        // " Save Soundtrack "
                                          "key Esc\n"  // the form cancelled
                                          "key Esc\n"
                                          "attrs\n"
                                          "key Down\nkey Down\nkey Esc\n"  // the menu cancelled
                                          "key Esc\n"
                                          "attrs\n");
  ASSERT_EQ(result.status, 0);
  for (int dump : {0, 1}) {
    std::vector<std::string> attrs = Dump(result, dump);
    // The box's interior is 17 columns from column 32; its items start on row 23.
    for (int item = 0; item < 8; ++item) {
      EXPECT_EQ(Attrs(attrs[23 + item], 32, 17), Repeat(item == 1 ? "7F" : "1F", 17))
          << "dump " << dump << ", item " << item;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(drive.Directory() / "UNTITLED.TRK"));
}

// The entries that open another part's screen reach it by their place in the menu.
TEST(MainMenu, VolumeAndManualOpenTheirScreens) {
  EditorDrive drive;
  DriveResult result = Session(drive, Menu(4) + "screen\nkey Esc\n" + Menu(2) + "screen\n");
  ASSERT_EQ(result.status, 0);
  EXPECT_TRUE(ScreenHas(Dump(result, 0), "Midi CD  Line Master  Treble Bass  Gain"));
  std::vector<std::string> manual = Dump(result, 1);
  EXPECT_EQ(Text(manual[4], 8, 1), "┌");  // the page's frame, 64 columns inside
  EXPECT_EQ(Text(manual[4], 73, 1), "┐");
  EXPECT_FALSE(ScreenHas(manual, "Midi CD  Line Master  Treble Bass  Gain"));
}

TEST(MainMenu, ExitEndsWithoutAQuestion) {
  EditorDrive drive;
  DriveResult result = Session(drive, Menu(7) + "screen\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.dumps, "");  // ended before the script's next line
  EXPECT_NE(result.output.find("Amber Quarry sends kisses..."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(drive.Directory() / "UNTITLED.TRK"));
}

int InterruptOf(const std::string& line) {
  return std::stoi(line.substr(0, line.find(':')));
}

TEST(EffectTypes, Hall2WhilePlayingIsSentWholeBetweenTwoTicks) {
  EditorDrive drive;
  drive.WriteFile("LOOP.TRK", LoopingSong("Loop").Bytes());
  DriveResult result =
      Session(drive, Menu(0) + "key Enter\n" +
                         "key F1\ntick 40\nmidi\n"                   // the music plays
                         "key Esc\nkey Down\nkey Down\nkey Enter\n"  // " Select Reverb"
                         "tick 20\n"
                         "key Down\nkey Down\nkey Down\nkey Down\n"
                         "tick 20\n"
                         "key Enter\n"
                         "tick 40\nscreen\nmidi\n");
  ASSERT_EQ(result.status, 0);
  std::vector<std::string> lines = result.Lines();
  // Past the first midi dump: its lines end where the screen begins.
  size_t first = 0;
  while (first < lines.size() && lines[first].find("Notewright V1") == std::string::npos) ++first;
  ASSERT_LT(first, lines.size());
  std::vector<std::string> screen = DumpRows(result, first);
  EXPECT_EQ(ReverbShown(screen), "Hall 2          ");

  const std::string hall2 = "F0 41 10 42 12 40 01 30 04 0B F7";
  int messageAt = -1, notesBefore = 0, notesAfter = 0;
  for (size_t i = first + kRows; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("end:", 0) == 0) break;
    if (line.find(hall2) != std::string::npos) {
      EXPECT_EQ(messageAt, -1) << "sent twice";
      messageAt = InterruptOf(line);
    } else if (line.find(" 9") != std::string::npos) {
      (messageAt < 0 ? notesBefore : notesAfter) += 1;
    }
  }
  ASSERT_GT(messageAt, 0) << result.dumps;
  // The list was open during 40 interrupts of music; the notes went on around the message.
  EXPECT_EQ(messageAt, 80);
  EXPECT_GT(notesBefore, 0);
  EXPECT_GT(notesAfter, 0);
}

// The chorus list opens on the current type; type 7's message has the checksum 0, and a
// cancelled list sends nothing.
TEST(EffectTypes, TheChorusListStartsOnTheCurrentTypeAndSendsTheChosenOne) {
  EditorDrive drive;
  std::string chorusList = "key Esc\nkey Down\nkey Down\nkey Down\nkey Enter\n";
  DriveResult result = Session(drive, "midi\n" + chorusList +
                                          "attrs\n"
                                          "key End\nkey Enter\n"
                                          "midi\n" +
                                          // The menu opens on " Select Chorus" now.
                                          "key Esc\nkey Enter\n"
                                          "screen\nattrs\n"
                                          "key Up\nkey Esc\n"
                                          "midi\nscreen\n");
  ASSERT_EQ(result.status, 0);
  std::vector<std::string> lines = result.Lines();
  // Start-up's own bytes, all sent before the first interrupt: one line.
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines[0].rfind("0: ", 0), 0u) << lines[0];
  const size_t at = 1;
  std::vector<std::string> first = DumpRows(result, at);
  // The box at column 28 is 22 wide inside; the bar on type 0, row 23.
  EXPECT_EQ(Attrs(first[23], 29, 22), Repeat("7F", 22));
  EXPECT_EQ(Attrs(first[24], 29, 22), Repeat("2F", 22));
  ASSERT_GT(lines.size(), at + kRows);
  EXPECT_EQ(lines[at + kRows], "0: F0 41 10 42 12 40 01 38 07 00 F7");
  std::vector<std::string> screen = DumpRows(result, at + kRows + 1);
  std::vector<std::string> attrs = DumpRows(result, at + 2 * kRows + 1);
  EXPECT_EQ(Text(screen[30], 29, 22), " Short Delay Feedback ");
  EXPECT_EQ(Attrs(attrs[30], 29, 22), Repeat("7F", 22));  // on the type just chosen
  ASSERT_GT(lines.size(), at + 3 * kRows + 1);
  EXPECT_EQ(lines[at + 3 * kRows + 1], "midi: none");
  std::vector<std::string> after = DumpRows(result, at + 3 * kRows + 2);
  EXPECT_EQ(Text(after[47], 14, 16), "Short Delay Fb. ");
}

// Type to find in the effect type lists: a letter takes the bar to the next type whose name
// starts with it, from the current type on, round past the end.
TEST(EffectTypes, ALetterFindsTheNextTypeWithIt) {
  struct Case {
    int entry;  // 2 reverb, 3 chorus
    std::string letters;
    std::string shown;  // the info box's name after Enter
  };
  const Case cases[] = {
      {2, "h", "Hall 1          "},  {2, "hh", "Hall 2          "}, {2, "hhh", "Hall 1          "},
      {2, "p", "Plate           "},  {2, "pp", "Panning Delay   "}, {2, "D", "Delay           "},
      {2, "x", "Room 1          "},  {2, "r", "Room 2          "},  {3, "f", "Feedback Chorus "},
      {3, "ff", "Flanger         "}, {3, "s", "Short Delay     "},  {3, "c", "Chorus 2        "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    EditorDrive drive;
    std::string letters;
    for (char letter : c.letters) letters += std::string("key ") + letter + "\n";
    DriveResult result = Session(drive, Menu(c.entry) + letters + "key Enter\nscreen\n");
    ASSERT_EQ(result.status, 0);
    std::vector<std::string> screen = Dump(result, 0);
    EXPECT_EQ(Text(screen[c.entry == 2 ? 46 : 47], 14, 16), c.shown);
  }
}

// Undoing or redoing an effect type changes what sounds, not only the name shown: the synthesizer
// is sent the type the soundtrack holds again.
TEST(EffectTypes, UndoAndRedoOfATypeSendItAgain) {
  EditorDrive drive;
  const std::string chorusList = "key Esc\nkey Down\nkey Down\nkey Down\nkey Enter\n";
  DriveResult result = Session(drive, "midi\n" + chorusList +     // start-up's own bytes first
                                          "key End\nkey Enter\n"  // Short Delay Feedback
                                          "midi\n"
                                          "key Ctrl+Z\nmidi\nscreen\n"
                                          "key Ctrl+Y\nmidi\nscreen\n");
  ASSERT_EQ(result.status, 0);
  std::vector<std::string> lines = result.Lines();
  ASSERT_GE(lines.size(), 4u + 2 * kRows);
  EXPECT_EQ(lines[1], "0: F0 41 10 42 12 40 01 38 07 00 F7");
  EXPECT_EQ(lines[2], "0: F0 41 10 42 12 40 01 38 00 07 F7");  // back to Chorus 1
  std::vector<std::string> undone = DumpRows(result, 3);
  EXPECT_EQ(Text(undone[47], 14, 16), "Chorus 1        ");
  EXPECT_EQ(lines[3 + kRows], "0: F0 41 10 42 12 40 01 38 07 00 F7");
  std::vector<std::string> redone = DumpRows(result, 4 + kRows);
  EXPECT_EQ(Text(redone[47], 14, 16), "Short Delay Fb. ");
}

struct ShellCase {
  const char* what;
  bool installed;  // the shell program exists
};

class DosShell : public ::testing::TestWithParam<ShellCase> {};

TEST_P(DosShell, ReturnsToTheRebuiltScreenWithTheTimerRunning) {
  EditorDrive drive;
  drive.WriteFile("LOOP.TRK", LoopingSong("Loop").Bytes());
  // The shell: a script that notes how many arguments it was given.
  std::filesystem::path shell = drive.Directory().string() + ".shell";
  if (GetParam().installed) {
    std::ofstream(shell) << "#!/bin/sh\necho $# > SHELLRAN\n";
    std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
  }
  DriveResult result = Session(drive,
                               Menu(0) + "key Enter\n" +
                                   "screen\n"
                                   "key F1\ntick 5\n" +  // the music plays when the shell starts
                                   "key Esc\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
                                   "key Enter\n"
                                   "screen\nmidi\n"
                                   "key F1\ntick 20\nmidi\n",
                               {"/MIDI330"}, {{"SHELL", shell.string()}});
  std::filesystem::remove(shell);
  ASSERT_EQ(result.status, 0);
  std::vector<std::string> before = Dump(result, 0);
  std::vector<std::string> after = Dump(result, 1);
  // Everything is drawn as it was, but for the channel grid, which starts again from "00".
  ASSERT_EQ(after.size(), before.size());
  std::string cleared = "00";
  for (int channel = 1; channel < 16; ++channel) cleared += " 00";
  for (int row = 0; row < kRows; ++row) {
    if (row >= 6 && row <= 9) {
      EXPECT_EQ(Text(after[row], 31, 47), cleared) << "row " << row;
      EXPECT_EQ(Text(after[row], 0, 31), Text(before[row], 0, 31)) << "row " << row;
    } else {
      EXPECT_EQ(after[row], before[row]) << "row " << row;
    }
  }
  if (GetParam().installed) {
    EXPECT_EQ(drive.ReadFile("SHELLRAN"), "0\n");  // the empty command tail
  }
  // The timer is back: playback started afterwards sends notes.
  std::vector<std::string> lines = result.Lines();
  size_t last = lines.size();
  while (last > 0 && lines[last - 1].find(": 9") == std::string::npos &&
         lines[last - 1].find(" 9") == std::string::npos) {
    --last;
  }
  ASSERT_GT(last, size_t(2 * kRows));
  EXPECT_GT(InterruptOf(lines[last - 1]), 5);
}

INSTANTIATE_TEST_SUITE_P(Shells, DosShell,
                         ::testing::Values(ShellCase{"runs and returns", true},
                                           ShellCase{"cannot start", false}),
                         [](const ::testing::TestParamInfo<ShellCase>& info) {
                           return info.param.installed ? std::string("Runs")
                                                       : std::string("CannotStart");
                         });

// The main screen as it was, but for the channel grid (rows 6 to 9 from column 31), which
// starts again from "00" after the shell.
void ExpectSameMainScreen(const Screen& seen, const Screen& expected) {
  for (int row = 0; row < int(expected.rows.size()); ++row) {
    const bool grid = row >= 6 && row <= 9;
    const int width = grid ? 31 : 80;
    EXPECT_EQ(seen.Text(row, 0, width), expected.Text(row, 0, width)) << "row " << row;
    EXPECT_EQ(seen.Attributes(row, 0, width), expected.Attributes(row, 0, width)) << "row " << row;
  }
}

// Started from the desktop the shell needs a terminal window: the first terminal program on
// PATH opens it, run by its absolute path; with none the DOS error box says so, and any key
// brings back the main screen as it was.
TEST(DosShellWindow, OpensInATerminalProgramOrSaysThereIsNone) {
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "a stub xterm on PATH" : "no terminal program");
    EditorDrive drive;
    std::filesystem::path bin = drive.Directory().string() + ".bin";
    std::filesystem::create_directory(bin);
    if (terminal) {
      // Says who it is and what it was given, in the current directory.
      std::ofstream(bin / "xterm") << "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > XTERMRAN\n";
      std::filesystem::permissions(bin / "xterm", std::filesystem::perms::owner_all);
    }
    DriveResult result =
        Session(drive,
                "screen\nattrs\n" + Menu(5) +  // "    Dos shell   "
                    "screen\nattrs\n"
                    "key q\n"  // any key
                    "screen\nattrs\n",
                {"/MIDI330"},
                {{"PATH", bin.string()}, {"SHELL", "/bin/sh"}, {"NOTEWRIGHT_SHELL_WINDOW", "1"}});
    std::filesystem::remove_all(bin);
    ASSERT_EQ(result.status, 0);
    std::vector<Screen> screens = Screens(result);
    ASSERT_EQ(screens.size(), 3u);
    const Screen &before = screens[0], &shell = screens[1];
    if (terminal) {
      EXPECT_EQ(drive.ReadFile("XTERMRAN"), (bin / "xterm").string() + "|-e|/bin/sh|");
      // Back at once to the main screen; the "q" typed afterwards is a key of the editor's.
      ExpectSameMainScreen(shell, before);
      continue;
    }
    EXPECT_EQ(shell.Text(22, 11, 59),
              " Error occoured while issuing DOS       Press ESC to leave!");
    EXPECT_EQ(shell.Text(23, 11, 60), std::string(60, ' '));
    EXPECT_EQ(shell.Text(24, 11, 60),
              " No terminal program was found for the shell!" + std::string(15, ' '));
    EXPECT_EQ(shell.Text(21, 10, 1) + shell.Text(21, 71, 1) + shell.Text(25, 10, 1) +
                  shell.Text(25, 71, 1),
              "╔╗╚╝");
    EXPECT_EQ(shell.Attributes(24, 10, 62), Repeat("4F", 62));
    EXPECT_EQ(shell.Attributes(22, 57, 3), "CFCFCF");  // "ESC" blinks
    // Around the box, the main screen as it was before the menu.
    for (int row : {0, 20, 27, 49}) EXPECT_EQ(shell.rows[size_t(row)], before.rows[size_t(row)]);
    ExpectSameMainScreen(screens[2], before);
  }
}

}  // namespace
}  // namespace editor::testing
