// The setup's screen: title row and shade, the prompt bar, the device menu and the address
// form with their shadows, and the line that says where the MIDI goes on this computer.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "setup_process.h"

namespace setup::test {
namespace {

class SetupScreen : public SetupProcess, public testing::Test {};

std::u32string Shade(size_t count) {
  return std::u32string(count, U'░');
}

TEST_F(SetupScreen, TheMenuStandsOnTheShadeUnderTheTitle) {
  ProcessRun run = Start(NOTEWRIGHT_SETUP, "screen\nattrs\nkey Down\nscreen\nattrs\n");
  std::vector<Dump> dumps = Dumps(run.output, 2);
  ASSERT_EQ(dumps.size(), 2u);
  const Dump& menu = dumps[0];

  std::u32string title = U" Notewright V1.0 Setup";
  EXPECT_EQ(menu.Text(0, 0, title.size()), title);
  for (int x = 0; x < 80; ++x) ASSERT_EQ(menu.Attribute(x, 0), 0x1F) << x;
  EXPECT_EQ(menu.Text(0, 1, 80), Shade(80));
  EXPECT_EQ(menu.Text(0, 24, 80), Shade(80));

  // The menu at (28, 7), 21 columns by 4 rows inside, in the order of the list.
  EXPECT_EQ(menu.Text(28, 7, 23), U"┌" + std::u32string(21, U'─') + U"┐");
  EXPECT_EQ(menu.Text(28, 8, 23), U"│ Sound Blaster AWE32 │");
  EXPECT_EQ(menu.Text(28, 9, 23), U"│  Gravis Ultrasound  │");
  EXPECT_EQ(menu.Text(28, 10, 23), U"│     Roland MT32     │");
  EXPECT_EQ(menu.Text(28, 11, 23), U"│  MPU401 compatible  │");
  EXPECT_EQ(menu.Text(28, 12, 23), U"└" + std::u32string(21, U'─') + U"┘");
  EXPECT_EQ(menu.Attribute(28, 7), 0x5F);
  for (int x = 29; x <= 49; ++x) ASSERT_EQ(menu.Attribute(x, 8), 0x7F) << x;  // the bar
  EXPECT_EQ(menu.Attribute(30, 9), 0x5D);                                     // an item's text
  EXPECT_EQ(menu.Attribute(48, 9), 0x5F);  // the blank after a shorter item
  // The bar follows Down.
  EXPECT_EQ(dumps[1].Attribute(29, 8), 0x5D);
  EXPECT_EQ(dumps[1].Attribute(29, 9), 0x7F);

  // The prompt bar: a frame at (4, 20), 70 by 1, with the first question in bright white.
  EXPECT_EQ(menu.Text(4, 20, 72), U"┌" + std::u32string(70, U'─') + U"┐");
  std::u32string prompt = U"                      Please select sound device";
  EXPECT_EQ(menu.Text(5, 21, prompt.size()), prompt);
  EXPECT_EQ(menu.Attribute(27, 21), 0x4F);
  EXPECT_EQ(menu.Attribute(4, 21), 0x4E);
  EXPECT_EQ(menu.Attribute(74, 21), 0x4E);
}

struct ShadowCell {
  int x, y;
  int attribute;
};

// The shadow darkens the attribute only: the shade stays visible beneath.
TEST_F(SetupScreen, EveryBoxCastsAShadow) {
  ProcessRun run = Start(NOTEWRIGHT_SETUP, "screen\nattrs\nkey End\nkey Enter\nscreen\nattrs\n");
  std::vector<Dump> dumps = Dumps(run.output, 2);
  ASSERT_EQ(dumps.size(), 2u);
  const Dump& menu = dumps[0];
  const Dump& form = dumps[1];

  const std::vector<ShadowCell> menuCells = {
      {51, 7, 0x07},  {51, 8, 0x08},  {51, 12, 0x08}, {52, 8, 0x07},  // right of the menu
      {28, 13, 0x07}, {29, 13, 0x08}, {51, 13, 0x08}, {52, 13, 0x07}, {40, 14, 0x07},  // below
      {76, 20, 0x07}, {76, 21, 0x08}, {76, 22, 0x08}, {77, 21, 0x07},  // the prompt bar
      {4, 23, 0x07},  {5, 23, 0x08},  {76, 23, 0x08}, {77, 23, 0x07},
  };
  for (const ShadowCell& cell : menuCells) {
    EXPECT_EQ(menu.Attribute(cell.x, cell.y), cell.attribute) << cell.x << "," << cell.y;
  }
  EXPECT_EQ(menu.Text(51, 8, 1), U"░");
  EXPECT_EQ(menu.Text(29, 13, 23), Shade(23));

  // The form at (23, 10), 32 by 1: the menu's cells came back when it closed.
  const std::vector<ShadowCell> formCells = {
      {57, 10, 0x07}, {57, 11, 0x08}, {57, 12, 0x08}, {58, 11, 0x07},
      {23, 13, 0x07}, {24, 13, 0x08}, {57, 13, 0x08}, {58, 13, 0x07},
      {51, 8, 0x07},  {29, 13, 0x08}, {29, 9, 0x07},
  };
  for (const ShadowCell& cell : formCells) {
    EXPECT_EQ(form.Attribute(cell.x, cell.y), cell.attribute) << cell.x << "," << cell.y;
  }
  EXPECT_EQ(form.Text(28, 9, 23), Shade(23));
}

TEST_F(SetupScreen, TheAddressFormAsksForTheMiddleDigit) {
  ProcessRun run = Start(NOTEWRIGHT_SETUP, "key Down\nkey Enter\nscreen\nattrs\n");
  std::vector<Dump> dumps = Dumps(run.output, 1);
  ASSERT_EQ(dumps.size(), 1u);
  const Dump& form = dumps[0];
  EXPECT_EQ(form.Text(23, 10, 34), U"┌" + std::u32string(32, U'─') + U"┐");
  EXPECT_EQ(form.Text(23, 11, 34), U"│ Enter address of MPU401; 0330h │");
  EXPECT_EQ(form.Attribute(23, 11), 0x0F);  // frame
  EXPECT_EQ(form.Attribute(24, 11), 0x07);  // fixed text
  EXPECT_EQ(form.Attribute(52, 11), 0x1E);  // the digit, visited
  EXPECT_EQ(form.Attribute(53, 11), 0x07);
  std::u32string prompt = U"               Please setup Roland MPU401 Uart interface";
  EXPECT_EQ(form.Text(5, 21, prompt.size()), prompt);
  EXPECT_EQ(form.Attribute(20, 21), 0x4F);
}

struct DestinationCase {
  const char* name;
  std::map<std::string, std::string> variables;
  std::u32string destination;
};

// Test names and messages show the case by its name.
void PrintTo(const DestinationCase& c, std::ostream* out) {
  *out << c.name;
}

class DestinationLine : public SetupProcess, public testing::TestWithParam<DestinationCase> {};

// Read-only, under the form: the line names where every MPU-401 address plays on this computer.
TEST_P(DestinationLine, NamesWhereTheMidiGoes) {
  RunOptions options;
  options.variables = GetParam().variables;
  ProcessRun run = Start(NOTEWRIGHT_SETUP, "key Down\nkey Enter\nscreen\nattrs\n", options);
  std::vector<Dump> dumps = Dumps(run.output, 1);
  ASSERT_EQ(dumps.size(), 1u);
  const std::u32string& row = dumps[0].rows.at(15);
  std::u32string line = U" MIDI goes to: " + GetParam().destination + U" ";
  size_t at = row.find(line);
  ASSERT_NE(at, std::u32string::npos) << "row 15 is not about the destination";
  // Roughly in the middle, on the shade.
  EXPECT_LE(at > 80 - at - line.size() ? at - (80 - at - line.size()) : 80 - at - line.size() - at,
            1u);
  EXPECT_EQ(row.substr(0, at), Shade(at));
  EXPECT_EQ(dumps[0].Attribute(int(at) + 1, 15), 0x07);
  for (int y : {14, 16}) EXPECT_EQ(dumps[0].rows.at(y), Shade(80)) << y;
}

INSTANTIATE_TEST_SUITE_P(
    Choices, DestinationLine,
    testing::Values(
        DestinationCase{"Synthesizer", {}, U"the embedded synthesizer"},
        DestinationCase{
            "SynthesizerByName", {{"NOTEWRIGHT_MIDI_OUT", "synth"}}, U"the embedded synthesizer"},
        DestinationCase{"SynthesizerWithoutItsSoundFont",
                        {{"NOTEWRIGHT_SOUNDFONT", "/nonexistent/missing.sf2"}},
                        U"none found"},
        DestinationCase{"None", {{"NOTEWRIGHT_MIDI_OUT", "none"}}, U"none found"},
        DestinationCase{"NotUnderstood", {{"NOTEWRIGHT_MIDI_OUT", "speaker"}}, U"none found"},
        DestinationCase{"NoSuchAlsaPort",
                        {{"NOTEWRIGHT_MIDI_OUT", "alsa:no port is called this"}},
                        U"none found"},
        DestinationCase{"NoSuchJackPort",
                        {{"NOTEWRIGHT_MIDI_OUT", "jack:no port is called this"}},
                        U"none found"}),
    [](const testing::TestParamInfo<DestinationCase>& info) { return info.param.name; });

}  // namespace
}  // namespace setup::test
