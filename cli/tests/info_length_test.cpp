// `notewright info`'s length against the music's own arithmetic: every row lasts as many timer
// interrupts as its speed, each 32768 / 1193182 s, from the first row to the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "test_song.h"

namespace cli::testing {
namespace {

struct SpeedDigit {
  int pattern, row, speed;
};

TEST(InfoLength, SecondsAreRowsTimesSpeedTimesTheTimersPeriod) {
  struct Case {
    const char* name;
    std::vector<uint8_t> order;  // ends in a Stop or a Go-to (to entry 0)
    std::vector<SpeedDigit> digits;
  } cases[] = {
      {"one pattern at 6", {0, song::kOrderStop}, {}},
      {"speed 1", {0, song::kOrderStop}, {{0, 0, 1}}},
      {"speed 15, two patterns", {0, 1, song::kOrderStop}, {{0, 0, 15}}},
      {"changes inside and across patterns",
       {0, 1, 0, song::kOrderStop},
       {{0, 0, 3}, {0, 40, 11}, {1, 7, 2}, {1, 63, 9}}},
      {"a pattern played three times", {1, 1, 1, song::kOrderStop}, {{1, 0, 4}}},
      {"one pass to the Go-to", {0, 1, song::kOrderGoTo}, {{1, 32, 7}}},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSong song;
    song.AddPatterns(2);
    song.Note(0, 0, 0, 49);
    for (const SpeedDigit& digit : c.digits) {
      song.Effect(digit.pattern, 2, digit.row, uint8_t(digit.speed << 4));
    }
    for (size_t i = 0; i < c.order.size(); ++i) song.header.orderEntry(int(i)) = c.order[i];
    WriteFile(dir / "song.trk", song.Bytes());

    // The speed carries from pattern to pattern, as the player keeps it.
    int speed = 6;
    int rows = 0;
    long interrupts = 0;
    for (uint8_t pattern : c.order) {
      if (pattern == song::kOrderStop || pattern == song::kOrderGoTo) break;
      for (int row = 0; row < song::kRows; ++row) {
        for (const SpeedDigit& digit : c.digits) {
          if (digit.pattern == pattern && digit.row == row) speed = digit.speed;
        }
        ++rows;
        interrupts += speed;
      }
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f s", double(interrupts) * 32768 / 1193182);

    ToolRun run = RunNotewright({"info", "song.trk"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(run.out, match, std::regex(R"(Length: +([0-9]+) rows, ([0-9.]+ s))")))
        << run.out;
    EXPECT_EQ(std::stoi(match[1]), rows);
    EXPECT_EQ(match[2].str(), seconds);
  }
}

}  // namespace
}  // namespace cli::testing
