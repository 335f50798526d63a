// The main screen of a new soundtrack, cell for cell, against a page painted from the screen's
// layout tables.
#include <gtest/gtest.h>

#include <ctime>

#include "editor/tests/drive_run.h"
#include "editor/tests/screen_reference.h"

namespace editor::testing {
namespace {

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string Number(int value, int width) {
  std::string digits = std::to_string(value);
  return std::string(width - digits.size(), ' ') + digits;
}

// The main screen as a new soundtrack shows it on the MPU-401 path, dated `today`.
ScreenReference NewSoundtrackScreen(const std::tm& today) {
  ScreenReference page;
  page.Fill(0, 0, 80, 1, ' ', 0x4F);
  page.Text(0, 0, " Roland MPU401 Notewright V1", 0x4F);
  page.Open(58, 0, 22, 1);  // the makers' notice
  page.Fill(0, 1, 80, 49, ' ', 0x08);

  // Channel panel with the channel header and the four value rows.
  page.Frame(0, 1, 78, 15, 1, 0x70);
  page.Text(31, 4, "C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF CG", 0x70);
  const char* letters = "VPRC";
  for (int k = 0; k < 4; ++k) page.Text(29, 6 + k, std::string(1, letters[k]), 0x7F);

  page.Frame(2, 3, 24, 11, 0, 0x07);
  page.Text(3, 4, " ## MusicParts       Tr", 0x02);

  page.Frame(29, 11, 47, 3, 0, 0x07);
  page.Text(30, 12, Padded(" MusicTitle:", 45), 0x08);
  page.Text(30, 13, Padded(" Composer  :", 45), 0x08);
  page.Text(30, 14, Padded(" Date      :", 45), 0x08);
  page.Text(47, 14, ".", 0x08);
  page.Text(50, 14, ".", 0x08);

  page.Frame(32, 43, 46, 5, 0, 0x07);
  for (int level = 3; level >= 0; --level) {
    int y = 44 + (3 - level);
    std::string digit(1, char('0' + level));
    page.Text(33, y, " " + digit + " ", 0x08);
    page.Text(36, y, std::string(42, ' '), 0x08);
    for (int x = 36; x <= 76; x += 5) page.Text(x, y, "\xC4", 0x08);
    page.Text(78, y, digit, 0x08);
  }

  page.Frame(0, 43, 30, 5, 0, 0x07);
  page.Text(1, 44, " Filename    ", 0x0E);
  page.Text(14, 44, "\"        \"    k", 0x0F);
  page.Text(1, 46, " Reverb type ", 0x0E);
  page.Text(14, 46, std::string(16, ' '), 0x0F);
  page.Text(1, 47, " Chorus type ", 0x0E);
  page.Text(14, 47, std::string(16, ' '), 0x0F);
  page.Text(1, 48, " Free memory    k", 0x0E);

  // The song information of a new soundtrack.
  page.Text(15, 44, "UNTITLED", 0x0F);
  page.Text(25, 44, " 12", 0x0F);
  page.Text(14, 46, Padded("Room 1", 16), 0x0F);
  page.Text(14, 47, Padded("Chorus 1", 16), 0x0F);
  page.Text(43, 12, Padded("Untitled", 32), 0x08);
  page.Text(43, 13, Padded("Unknown", 32), 0x08);
  page.Text(43, 14, Number(today.tm_year + 1900, 4), 0x08);
  page.Text(48, 14, Number(today.tm_mon + 1, 2), 0x08);
  page.Text(51, 14, Number(today.tm_mday, 2), 0x08);
  // The free memory figure is what the machine's DOS has left for further patterns: it follows
  // from the size of the memory and of the loaded program, which no layout table gives.
  page.Open(14, 48, 3, 1);

  // The structure: "Stop!" at entry 0 under the cursor; the lines below it black on black.
  page.Text(4, 6, "00", 0x08);
  page.Text(6, 6, " ", 0x00);
  page.Text(7, 6, Padded("Stop!", 16), 0x4E);
  page.Text(23, 6, " +00", 0x00);
  for (int k = 1; k < 8; ++k) {
    page.Text(4, 6 + k, "0" + std::to_string(k) + " Pattern 00       +00", 0x00);
  }

  // Row 18 is never drawn. Under a Stop entry the pattern view is the blank form: rows 19 to 42
  // black on black, a blank white pattern name and the ruler with no track marked.
  page.Fill(0, 19, 80, 24, ' ', 0x00);
  page.Text(14, 45, std::string(16, ' '), 0x0F);
  // The ruler's 39 cells by the tens of the track numbers: 11 for tracks 1-9, 12 for 10-19, 13
  // for 20-29 and 3 for 30-32.
  const std::string ruler = "1234 5678 9012 3456 7890 1234 5678 9012";
  for (int i = 0; i < 39; ++i) {
    uint8_t attribute = i < 11 ? 0x08 : i < 23 ? 0x07 : i < 36 ? 0x0E : 0x0F;
    page.Text(37 + i, 48, ruler.substr(i, 1), attribute);
  }
  return page;
}

std::tm Today() {
  std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  return today;
}

// Cells that differ from the reference, as "x,y: got ... expected ..." lines.
std::string Differences(const ScreenReference& page, const std::vector<std::string>& screen,
                        const std::vector<std::string>& attributes) {
  std::vector<std::string> expectedScreen = page.ScreenRows();
  std::vector<std::string> expectedAttributes = page.AttributeRows();
  std::string report;
  for (int y = 0; y < ScreenReference::kRows; ++y) {
    std::vector<std::string> got = Glyphs(screen.at(y));
    std::vector<std::string> want = Glyphs(expectedScreen[y]);
    for (int x = 0; x < ScreenReference::kColumns; ++x) {
      if (page.IsOpen(x, y)) continue;
      std::string gotAttribute = attributes.at(y).substr(x * 2, 2);
      std::string wantAttribute = expectedAttributes[y].substr(x * 2, 2);
      if (got.at(x) != want[x] || gotAttribute != wantAttribute) {
        report += std::to_string(x) + "," + std::to_string(y) + ": got '" + got[x] + "' " +
                  gotAttribute + ", expected '" + want[x] + "' " + wantAttribute + "\n";
      }
    }
  }
  return report;
}

TEST(MainScreen, ANewSoundtrackMatchesTheLayoutCellForCell) {
  EditorDrive drive;
  std::tm before = Today();
  DriveResult run = drive.Run("key Space\nscreen\nattrs\n");
  std::tm after = Today();
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<std::string> screen = DumpRows(run, 0);
  std::vector<std::string> attributes = DumpRows(run, 50);
  ASSERT_EQ(attributes.size(), 50u) << run.dumps;

  std::string differences = Differences(NewSoundtrackScreen(before), screen, attributes);
  // A run across midnight is dated by the later day.
  if (!differences.empty())
    differences = Differences(NewSoundtrackScreen(after), screen, attributes);
  EXPECT_EQ(differences, "");
}

}  // namespace
}  // namespace editor::testing
