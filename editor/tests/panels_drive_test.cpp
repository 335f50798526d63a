// The mixer panel and the fast-help windows as a user meets them: the editor program through the
// script driver, with the sound layer's own mixer chip behind the panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/tests/drive_run.h"
#include "editor/tests/screen_reference.h"

namespace editor::testing {
namespace {

constexpr const char* kSnap = "screen\nattrs\n";

// Runs past the splash, then `script`, in which every kSnap takes a snapshot.
std::vector<Screen> Snapshots(const std::string& script) {
  EditorDrive drive;
  DriveResult run = drive.Run("key Space\n" + script);
  EXPECT_EQ(run.status, 0) << run.output;
  return Screens(run);
}

// The panel's slider columns, in panel order: Midi, CD, Line, Master, Treble, Bass, Gain.
const std::vector<int> kSliderColumns = {24, 29, 34, 39, 47, 53, 59};

// The rows of the seven knobs (the full block among the slider tracks).
std::vector<int> Knobs(const Screen& s) {
  std::vector<int> rows;
  for (int x : kSliderColumns) {
    int found = -1;
    for (int y = 25; y <= 32; ++y) {
      if (s.Text(y, x, 1) == "█") found = found < 0 ? y : 99;
    }
    rows.push_back(found);
  }
  return rows;
}

std::string HelpLine(const Screen& s, int line) {
  std::string text = s.Text(22 + line, 17, 48);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The chip after power-on: Midi and Master at 24 of 31, CD and Line at 0, Treble and Bass in
// the middle (8), the output gain at 1x. The grave accent opens the panel over the structure
// editor; Down takes Midi to 20; Esc gives the screen back; the chip and the selection keep
// what was set.
TEST(PanelsDrive, TheMixerPanelShowsAndSetsTheSoundLayersChip) {
  std::vector<Screen> s = Snapshots(std::string(kSnap) + "key `\n" + kSnap + "key Down\n" + kSnap +
                                    "key Right\nkey Esc\n" + kSnap + "key `\n" + kSnap);
  ASSERT_EQ(s.size(), 5u);
  const Screen& before = s[0];
  EXPECT_EQ(s[1].Text(34, 19, 43), "    Midi CD  Line Master  Treble Bass  Gain");
  EXPECT_EQ(s[1].Text(26, 54, 9), "  ViZuz! ");
  EXPECT_EQ(s[1].Text(23, 18, 1), "╔");
  EXPECT_EQ(s[1].Text(36, 63, 1), "╝");
  EXPECT_EQ(Knobs(s[1]), (std::vector<int>{26, 32, 32, 26, 28, 28, 32}));
  EXPECT_EQ(s[1].Attributes(34, 23, 4), "1F1F1F1F");
  EXPECT_EQ(Knobs(s[2]), (std::vector<int>{27, 32, 32, 26, 28, 28, 32}));
  EXPECT_EQ(s[3], before);
  EXPECT_EQ(Knobs(s[4]), (std::vector<int>{27, 32, 32, 26, 28, 28, 32}));
  EXPECT_EQ(s[4].Attributes(34, 23, 4), "0F0F0F0F");
  EXPECT_EQ(s[4].Attributes(34, 28, 2), "1F1F");  // CD, selected when the panel closed
}

// The grave accent in the pattern editor and in its settings mode, and Volume controls in the
// main menu: the same panel, and Esc back to the screen it was opened from.
TEST(PanelsDrive, TheMixerOpensWhereverItIsCalledAndGoesBack) {
  const std::string panel = std::string("key `\n") + kSnap + "key Esc\n" + kSnap;
  std::vector<Screen> s = Snapshots("key Ins\nkey Ctrl+Enter\n" + std::string(kSnap) + panel +
                                    "key Ctrl+Enter\n" + kSnap + panel + "key Esc\nkey Esc\n" +
                                    kSnap + "key Esc\nkey Down\nkey Down\nkey Down\nkey Down\n" +
                                    "key Enter\n" + kSnap + "key Esc\n" + kSnap);
  ASSERT_EQ(s.size(), 9u);
  const char* labels = "    Midi CD  Line Master  Treble Bass  Gain";
  for (size_t at : {size_t(0), size_t(3), size_t(6)}) {
    EXPECT_EQ(s[at + 1].Text(34, 19, 43), labels) << at;
    EXPECT_EQ(s[at + 2], s[at]) << at;
  }
}

// The music plays on under the panel: the views the timer tick redraws spare its cells.
TEST(PanelsDrive, TheMixerPanelStaysWholeWhileTheMusicPlays) {
  std::vector<Screen> s =
      Snapshots(std::string("key Ins\nkey F1\ntick 3\nkey `\n") + kSnap + "tick 300\n" + kSnap);
  ASSERT_EQ(s.size(), 2u);
  for (int y = 23; y <= 36; ++y) {
    EXPECT_EQ(s[1].Text(y, 18, 46), s[0].Text(y, 18, 46)) << y;
    EXPECT_EQ(s[1].Attributes(y, 18, 46), s[0].Attributes(y, 18, 46)) << y;
  }
  EXPECT_NE(s[1], s[0]) << "the tick drew the screen around the panel";
}

// "?" in each mode: the structure editor's page, the pattern editor's two pages one key apart,
// the settings mode's page; each window closes on a key and leaves its mode's screen as it was.
TEST(PanelsDrive, FastHelpInEveryMode) {
  std::vector<Screen> s = Snapshots(
      std::string(kSnap) + "key ?\n" + kSnap + "key x\n" + kSnap + "key Ins\nkey Ctrl+Enter\n" +
      kSnap + "key ?\n" + kSnap + "key Space\n" + kSnap + "key Space\n" + kSnap +
      "key Ctrl+Enter\n" + kSnap + "key ?\n" + kSnap + "key Enter\n" + kSnap);
  ASSERT_EQ(s.size(), 10u);
  // Structure editor.
  EXPECT_EQ(HelpLine(s[1], 0), " FASTHELP!");
  EXPECT_EQ(HelpLine(s[1], 2), " INS        to Insert a Pattern");
  EXPECT_EQ(HelpLine(s[1], 17), " PGup/dn    to Do the usual things...");
  EXPECT_EQ(s[1].Text(21, 16, 1), "╔");
  EXPECT_EQ(s[1].Text(41, 65, 1), "╝");
  EXPECT_EQ(s[2], s[0]);
  // Pattern editor: the first page, then the second in the same window, then gone.
  EXPECT_EQ(HelpLine(s[4], 2), " \"AWSEDF..\" to Put Note");
  EXPECT_EQ(HelpLine(s[5], 0), " FASTHELP!");
  EXPECT_EQ(HelpLine(s[5], 2), " \"`\"        to Enter Mixer");
  EXPECT_EQ(HelpLine(s[5], 12), " Ctrl+F3    to Paste Pattern");
  EXPECT_EQ(HelpLine(s[5], 13), "");
  EXPECT_EQ(s[6], s[3]);
  // Track-settings mode.
  EXPECT_NE(s[7], s[3]);
  EXPECT_EQ(HelpLine(s[8], 3), " \"\\\"        to Put Star (new midichannel)");
  EXPECT_EQ(s[9], s[7]);
}

// The dumps of a run cut at each "cell 0 0" line, which the script writes before each dump it
// wants to find again: section k holds the lines after the k-th of them.
std::vector<std::vector<std::string>> Sections(const std::string& script) {
  EditorDrive drive;
  DriveResult run = drive.Run("key Space\n" + script);
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::vector<std::string>> sections;
  for (const std::string& line : run.Lines()) {
    if (line.rfind("cell 0 0:", 0) == 0) {
      sections.emplace_back();
    } else if (!sections.empty()) {
      sections.back().push_back(line);
    }
  }
  return sections;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Show Manual from the menu while a note plays: the music stops, no interrupt sends a byte or
// draws while the manual is open, and after Esc the tick is back but the music stays stopped.
// The menu opens again on Show Manual, and the manual on the page it was left on.
TEST(PanelsDrive, TheManualStopsTheMusicAndTheTickAndKeepsItsPage) {
  const std::string mark = "cell 0 0\n";
  std::string script =
      "key Ins\nkey Ctrl+Enter\nkey Tab\nkey a\nkey Esc\n"  // a note at row 0 of pattern 00
      "key F1\ntick 8\n" +
      mark + "midi\n" +  // 0: the music plays
      "key Esc\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\n" + mark +
      "midi\n" +                        // 1: what the manual's stop sent
      "tick 200\n" + mark + "midi\n" +  // 2
      mark + "screen\n" +               // 3: the first page
      "key PgDn\nkey PgDn\nkey PgDn\nkey PgDn\n" + mark + "screen\n" +  // 4: page 5
      "tick 200\n" + mark + "screen\n" +           // 5: still page 5, untouched
      "key Esc\ntick 50\n" + mark + "midi\n" +     // 6
      "key Esc\nkey Enter\n" + mark + "screen\n";  // 7: the manual again
  std::vector<std::vector<std::string>> s = Sections(script);
  ASSERT_EQ(s.size(), 8u);
  EXPECT_NE(Joined(s[0]), "midi: none\n");
  // Every channel's sound goes off as the player stops, from the main flow after interrupt 8.
  EXPECT_NE(Joined(s[1]).find("8: B0 7B 7F B1 7B 7F"), std::string::npos) << Joined(s[1]);
  EXPECT_EQ(Joined(s[2]), "midi: none\n");
  ASSERT_GE(s[3].size(), 50u);
  EXPECT_NE(s[3][6].find("- 1 -"), std::string::npos) << s[3][6];
  EXPECT_EQ(Glyphs(s[3][4]).at(8), "┌");
  EXPECT_EQ(Glyphs(s[3][45]).at(73), "┘");
  ASSERT_GE(s[4].size(), 50u);
  EXPECT_NE(s[4][6].find("- 5 -"), std::string::npos) << s[4][6];
  // The channel grid, which the tick writes over any box, has left the page alone.
  ASSERT_EQ(s[5].size(), s[4].size());
  for (size_t y = 0; y < s[4].size(); ++y) EXPECT_EQ(s[5][y], s[4][y]) << "row " << y;
  EXPECT_EQ(Joined(s[6]), "midi: none\n");
  ASSERT_GE(s[7].size(), 50u);
  EXPECT_NE(s[7][6].find("- 5 -"), std::string::npos) << s[7][6];
}

}  // namespace
}  // namespace editor::testing
