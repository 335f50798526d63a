// Starting at a song position: rows from the top of the structure as played, each pattern as
// far as it plays, Go-to loops followed.
#include <gtest/gtest.h>

#include <string>

#include "player_rig.h"

namespace player::testing {
namespace {

using song::kOrderGoTo;
using song::kOrderStop;
using song::TrackSetting;

class SongPosition : public PlayerRig {
 protected:
  // Pattern 0 plays its 64 rows, pattern 1 ten (an End Pattern on row 10) on instrument 5 with
  // speed 3 from its row 2; the structure plays 0, 1 and goes back to entry 0.
  void Build(std::initializer_list<uint8_t> order) {
    song.AddPatterns(2);
    song.Order(order);
    for (int r = 0; r < 64; ++r) song.SetCell(0, 0, r, Cell{0, 0, uint8_t(r + 1)});
    for (int r = 0; r < 10; ++r) song.SetCell(1, 0, r, Cell{0, 0, uint8_t(r + 65)});
    song.SetCell(1, 0, 2, Cell{0x30, 0, 67});
    song.SetCell(1, 1, 10, Cell{0x0F, 0, 0});
    song.Set(TrackSetting::Instrument, 1, 0, 5);
  }
};

TEST_F(SongPosition, FindsTheEntryAndRowAsPlayed) {
  struct Case {
    uint32_t songRow;
    uint16_t entry, row;
  };
  const Case cases[] = {
      {0, 0, 0},
      {5, 0, 5},
      {64, 1, 0},
      {73, 1, 9},
      {74, 0, 0},   // the Go-to: the second round begins
      {144, 1, 6},  // 74 + 64 + 6
      {74 * 200 + 70, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.songRow);
    NextCase();
    Build({0, 1, kOrderGoTo});
    Start();
    player.Locate(c.songRow);
    EXPECT_EQ(player.orderPos, c.entry);
    EXPECT_EQ(player.row, c.row);
    EXPECT_EQ(player.clock.SongRow(), c.songRow);
    EXPECT_TRUE(player.Playing());
  }
}

// Entered in its middle, a pattern plays with what its row 0 set (the instrument) and the
// speed its earlier rows set: row 6 of pattern 1 sounds its note with instrument 5 (program 4
// of bank 8, on channel 2), and the next row comes three ticks later.
TEST_F(SongPosition, APatternEnteredInItsMiddleHasItsSettingsAndSpeed) {
  Build({0, 1, kOrderGoTo});
  Start();
  player.Locate(70);
  Ticks(4);
  const std::string log = Log();
  EXPECT_EQ(log.rfind("1  B1 00 08\n1  C1 04\n", 0), 0u) << log;
  EXPECT_NE(log.find("1  91 46 68\n"), std::string::npos) << log;  // note 71
  EXPECT_NE(log.find("4  91 47 68\n"), std::string::npos) << log;  // note 72, speed 3
}

// Past the end of a structure that stops, the walk stops on the Stop: playback stops there.
TEST_F(SongPosition, BeyondAStopThePlayerStopsThere) {
  Build({0, 1, kOrderStop});
  Start();
  player.Locate(500);
  EXPECT_EQ(player.orderPos, 2);
  Ticks(1);
  EXPECT_FALSE(player.Playing());
}

}  // namespace
}  // namespace player::testing
