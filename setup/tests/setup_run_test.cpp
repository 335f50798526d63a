// The setup program run as a process through the script driver: the batch file it writes for
// each answer, the answers that write nothing, the guard's boxes, and its screen.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "setup_process.h"

namespace setup::test {
namespace {

constexpr const char* kFarewell = "Amber Quarry sends kisses...\n\r";
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class SetupRun : public SetupProcess, public testing::Test {};

struct BatchCase {
  const char* name;
  const char* keys;
  std::string bytes;
};

// Test names and messages show the case by its name.
void PrintTo(const BatchCase& c, std::ostream* out) {
  *out << c.name;
}

class BatchFileTest : public SetupRun, public testing::WithParamInterface<BatchCase> {};

TEST_P(BatchFileTest, HoldsTheDevicesLinesAndNothingElse) {
  ProcessRun run = Start(NOTEWRIGHT_SETUP, GetParam().keys);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, kFarewell);
  EXPECT_EQ(ReadFile("notewrit.bat"), GetParam().bytes);
  EXPECT_EQ(FilesInWork(), std::vector<std::string>{"notewrit.bat"});
}

// The menu: AWE32, Gravis Ultrasound, Roland MT32, MPU401 compatible. The address digit is the
// middle one of the port; the form starts on 3.
INSTANTIATE_TEST_SUITE_P(
    Answers, BatchFileTest,
    testing::Values(BatchCase{"Awe32AsksNoAddress", "key Enter\n", "@INTRO\r\n@NOTEWR\r\n"},
                    BatchCase{"GravisWithTwo", "key Down\nkey Enter\nkey 2\nkey Enter\n",
                              "@INTRO\r\n@MEGAEM\r\n@EMUSET\r\n@NOTEWR /MIDI320 /GM\r\n"},
                    BatchCase{"Mt32WithTheDefault", "key Down\nkey Down\nkey Enter\nkey Enter\n",
                              "@INTRO\r\n@NOTEWR /MIDI330 /MT32\r\n"},
                    BatchCase{"MpuWithNine", "key End\nkey Enter\nkey 9\nkey Enter\n",
                              "@INTRO\r\n@NOTEWR /MIDI390 /GM\r\n"},
                    BatchCase{"MpuWithABlank", "key End\nkey Enter\nkey Space\nkey Enter\n",
                              "@INTRO\r\n@NOTEWR /MIDI300 /GM\r\n"},
                    BatchCase{"MpuWithZero", "key End\nkey Enter\nkey 0\nkey Enter\n",
                              "@INTRO\r\n@NOTEWR /MIDI300 /GM\r\n"},
                    // Esc while the digit is being edited stores the field and accepts the form.
                    BatchCase{"EscAfterBackspaceAccepts",
                              "key Down\nkey Enter\nkey Backspace\nkey Esc\n",
                              "@INTRO\r\n@MEGAEM\r\n@EMUSET\r\n@NOTEWR /MIDI300 /GM\r\n"},
                    BatchCase{"EscAfterDelAccepts",
                              "key Down\nkey Down\nkey Enter\nkey Del\nkey Esc\n",
                              "@INTRO\r\n@NOTEWR /MIDI300 /MT32\r\n"},
                    BatchCase{"EscAfterPointAccepts", "key End\nkey Enter\nkey .\nkey Esc\n",
                              "@INTRO\r\n@NOTEWR /MIDI300 /GM\r\n"},
                    // Letters are refused by the digit field and change nothing.
                    BatchCase{"LettersAreIgnored", "key End\nkey Enter\nkey x\nkey a\nkey Enter\n",
                              "@INTRO\r\n@NOTEWR /MIDI330 /GM\r\n"}),
    [](const testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

TEST_F(SetupRun, ABatchFileOfAnotherDeviceIsReplacedWhole) {
  std::ofstream(Work() / "notewrit.bat", std::ios::binary)
      << "@INTRO\r\n@MEGAEM\r\n@EMUSET\r\n@NOTEWR /MIDI320 /GM\r\n";
  ProcessRun run = Start(NOTEWRIGHT_SETUP, "key Enter\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile("notewrit.bat"), "@INTRO\r\n@NOTEWR\r\n");
  EXPECT_EQ(FilesInWork(), std::vector<std::string>{"notewrit.bat"});
}

struct CancelCase {
  const char* name;
  const char* keys;
};

// Test names and messages show the case by its name.
void PrintTo(const CancelCase& c, std::ostream* out) {
  *out << c.name;
}

class CancelTest : public SetupRun, public testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, WritesNothingAndLeavesTheOldFile) {
  const std::string old = "@INTRO\r\n@NOTEWR /MIDI350 /MT32\r\n";
  ProcessRun fresh = Start(NOTEWRIGHT_SETUP, GetParam().keys);
  EXPECT_EQ(fresh.status, 0);
  EXPECT_EQ(fresh.output, kFarewell);
  EXPECT_TRUE(FilesInWork().empty());

  std::ofstream(Work() / "notewrit.bat", std::ios::binary) << old;
  ProcessRun again = Start(NOTEWRIGHT_SETUP, GetParam().keys);
  EXPECT_EQ(again.output, kFarewell);
  EXPECT_EQ(ReadFile("notewrit.bat"), old);
  EXPECT_EQ(FilesInWork(), std::vector<std::string>{"notewrit.bat"});
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CancelTest,
    testing::Values(CancelCase{"EscOnTheMenu", "key Down\nkey Esc\n"},
                    CancelCase{"EscOnTheForm", "key Down\nkey Enter\nkey Esc\n"},
                    // Moving the cursor does not start editing: Esc still cancels.
                    CancelCase{"EscAfterMovingInTheForm",
                               "key End\nkey Enter\nkey Right\nkey Esc\n"},
                    // A digit typed into the only cell is stored, but Esc from navigation
                    // afterwards cancels the form.
                    CancelCase{"EscAfterTypingADigit", "key End\nkey Enter\nkey 5\nkey Esc\n"}),
    [](const testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

// The guard's recoverable box at (10, 21): heading on row 22, the error text on row 24; its
// bottom border falls below the 25 rows.
void ExpectErrorBox(const Dump& dump, const std::u32string& error) {
  EXPECT_EQ(dump.Text(10, 21, 62), U"╔" + std::u32string(60, U'═') + U"╗");
  EXPECT_EQ(dump.Text(11, 22, 59), U" Error occoured while issuing DOS       Press ESC to leave!");
  std::u32string text = error + std::u32string(60 - error.size(), U' ');
  EXPECT_EQ(dump.Text(11, 24, 60), text);
  EXPECT_EQ(dump.Attribute(11, 24), 0x4F);
  EXPECT_EQ(dump.Attribute(57, 22), 0xCF);  // "ESC" blinks
}

TEST_F(SetupRun, AReadOnlyDirectoryShowsTheGuardsBoxAndWritesNothing) {
  std::filesystem::permissions(
      Work(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                  std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  RunOptions options;
  options.asOtherUser = true;
  ProcessRun run = Start(NOTEWRIGHT_SETUP, "key Enter\nscreen\nattrs\nkey Space\n", options);
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<Dump> dumps = Dumps(run.output, 1);
  ASSERT_EQ(dumps.size(), 1u);
  ExpectErrorBox(dumps[0], U" Attempted write on write protected disk!");
  EXPECT_TRUE(EndsWith(run.output, kFarewell));
  EXPECT_TRUE(FilesInWork().empty());
}

TEST_F(SetupRun, AFailedWriteKeepsTheOldFile) {
  const std::string old = "@INTRO\r\n@NOTEWR /MIDI310 /GM\r\n";
  std::ofstream(Work() / "notewrit.bat", std::ios::binary) << old;
  RunOptions options;
  options.noFileGrowth = true;
  ProcessRun run =
      Start(NOTEWRIGHT_SETUP,
            "key Down\nkey Down\nkey Enter\nkey Enter\nscreen\nattrs\nkey Space\n", options);
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<Dump> dumps = Dumps(run.output, 1);
  ASSERT_EQ(dumps.size(), 1u);
  ExpectErrorBox(dumps[0], U" Write fault!");
  EXPECT_TRUE(EndsWith(run.output, kFarewell));
  EXPECT_EQ(ReadFile("notewrit.bat"), old);
  EXPECT_EQ(FilesInWork(), std::vector<std::string>{"notewrit.bat"});
}

}  // namespace
}  // namespace setup::test
