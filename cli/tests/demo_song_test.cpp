// The demonstration song that is installed with the program plays through to its Stop entry:
// the export plays it to the end, the stop releasing every channel, and `info` gives the length
// that run took.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_song.h"

namespace cli::testing {
namespace {

constexpr double kSecondsPerInterrupt = 32768.0 / 1193182.0;

TEST(DemoSong, PlaysToItsStop) {
  ScratchDir dir;
  WriteFile(dir / "DEMO.TRK", ReadFile(NOTEWRIGHT_DEMO_SONG));

  ToolRun exported = RunNotewright({"export", "DEMO.TRK", "demo.txt", "--raw"}, dir.Path());
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::vector<uint8_t> bytes = ReadFile(dir / "demo.txt");
  std::istringstream log(std::string(bytes.begin(), bytes.end()));
  std::string line, last;
  int lines = 0;
  while (std::getline(log, line)) {
    last = line;
    ++lines;
  }
  ASSERT_GT(lines, 100) << "the demo sent almost nothing";
  // The Stop entry ends the run: All Notes Off on each of the 16 channels, in the last
  // interrupt that sent anything.
  std::string allOff;
  for (int channel = 0; channel < 16; ++channel) {
    const char* hex = "0123456789ABCDEF";
    allOff += std::string(" B") + hex[channel] + " 7B 7F";
  }
  const size_t colon = last.find(':');
  ASSERT_NE(colon, std::string::npos) << last;
  EXPECT_NE(last.find(allOff), std::string::npos) << last;
  const long stopInterrupt = std::atol(last.substr(0, colon).c_str());

  // `info` counts the same run: no loop, its seconds those up to the interrupt that stopped it.
  ToolRun info = RunNotewright({"info", "DEMO.TRK"}, dir.Path());
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_FALSE(std::regex_search(info.out, std::regex("[Ll]oop"))) << info.out;
  std::smatch length;
  ASSERT_TRUE(
      std::regex_search(info.out, length, std::regex("Length: +([0-9]+) rows, ([0-9.]+) s")))
      << info.out;
  EXPECT_GT(std::stoi(length[1]), 64);
  // Counted from the first row, which the first interrupt after the start plays.
  EXPECT_NEAR(std::stod(length[2]), double(stopInterrupt - 1) * kSecondsPerInterrupt,
              kSecondsPerInterrupt / 2)
      << info.out;
}

}  // namespace
}  // namespace cli::testing
