// What the player says each tick did: rows, returns to an earlier entry or to row 0 of the
// pattern played alone, stops and illegal jumps, and the stop it makes instead of going back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player_rig.h"

namespace player {
namespace {

using song::kOrderGoTo;
using song::kOrderStop;
using testing::Cell;

constexpr uint8_t kC5 = 61;  // key 60

std::string AllNotesOff(int tick) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string log;
  for (int ch = 0; ch < 16; ++ch) log += std::to_string(tick) + "  B" + kHex[ch] + " 7B 7F\n";
  return log;
}

const char* Name(TickEvent event) {
  switch (event) {
    case TickEvent::None:
      return "none";
    case TickEvent::Row:
      return "row";
    case TickEvent::RowAfterGoingBack:
      return "back";
    case TickEvent::Stopped:
      return "stopped";
    case TickEvent::StoppedAtGoingBack:
      return "stopped-at-back";
    case TickEvent::IllegalJump:
      return "illegal";
  }
  return "?";
}

class TickEvents : public testing::PlayerRig {
 protected:
  // Every pattern at speed 1, so that a pattern lasts 64 ticks.
  void SpeedOne(int patterns) {
    song.AddPatterns(patterns);
    for (int p = 0; p < patterns; ++p) song.SetCell(p, 31, 0, Cell{0x10, 0, 0});
  }

  // "tick:event" for every tick that is not a plain row or a tick between rows.
  std::string Events(int ticks, GoingBack goingBack = GoingBack::Play) {
    std::string events;
    for (int i = 0; i < ticks; ++i) {
      recorder.tick = ++tick;
      TickEvent event = player.Step(goingBack);
      if (event == TickEvent::Row || event == TickEvent::None) continue;
      if (!events.empty()) events += ' ';
      events += std::to_string(tick) + ":" + Name(event);
      if (event == TickEvent::IllegalJump) player.Stop();
    }
    return events;
  }
};

TEST_F(TickEvents, EachWayOfGoingBackStoppingOrFailingIsTold) {
  struct Case {
    const char* what;
    std::function<void(testing::ScriptedSong&)> build;
    uint16_t start;
    uint16_t follow;
    int ticks;
    const char* events;
  };
  const Case cases[] = {
      {"a Go-to entry back to the first",
       [](testing::ScriptedSong& s) {
         s.Order({0, 1, kOrderGoTo});
         s.Transpose(2, 0);
       },
       0, 1, 200, "129:back"},
      {"the pattern played alone, at its end", [](testing::ScriptedSong&) {}, 0, 0, 200,
       "65:back 129:back 193:back"},
      {"the pattern played alone, at an End Pattern",
       [](testing::ScriptedSong& s) {
         s.SetCell(0, 5, 3, Cell{0x1F, 0, 0});
       },
       0, 0, 13, "4:back 7:back 10:back 13:back"},
      {"an End Pattern of a followed song goes on, to the Stop entry",
       [](testing::ScriptedSong& s) {
         s.Order({0, 1, kOrderStop});
         s.SetCell(0, 5, 3, Cell{0x1F, 0, 0});
       },
       0, 1, 200, "68:stopped"},
      {"a Go-to before any row has played is no return",
       [](testing::ScriptedSong& s) {
         s.Order({0, kOrderGoTo});
         s.Transpose(1, 0);
       },
       1, 1, 130, "65:back 129:back"},
      {"a Go-to forward",
       [](testing::ScriptedSong& s) {
         s.Order({0, kOrderGoTo, kOrderStop, 1});
         s.Transpose(1, 3);
       },
       0, 1, 200, "65:illegal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NextCase();
    SpeedOne(2);
    song.Order({0, kOrderStop});
    c.build(song);
    Start(c.start, c.follow);
    EXPECT_EQ(Events(c.ticks), c.events);
  }
}

TEST_F(TickEvents, TheStopInsteadOfGoingBackSendsWhatAStopSendsAndNoRow) {
  SpeedOne(1);
  song.Order({0, kOrderStop});
  song.SetCell(0, 0, 0, Cell{0, 0, kC5});
  Start(0, 0);
  // Told to stop from the first tick on: only a return stops, the rows before it play.
  EXPECT_EQ(Events(64, GoingBack::Stop), "");
  EXPECT_EQ(recorder.NoteOns(), "1:60");
  EXPECT_EQ(Events(1, GoingBack::Stop), "65:stopped-at-back");
  EXPECT_EQ(player.playing, 0);
  // The key of row 0 still sounds from the first pass and is released; nothing of the row
  // that would have come sounds.
  EXPECT_EQ(recorder.LogOfTick(65), AllNotesOff(65) + "65  80 3C 7F\n");
  EXPECT_EQ(recorder.NoteOns(), "1:60");
  EXPECT_EQ(Events(5), "");
}

}  // namespace
}  // namespace player
