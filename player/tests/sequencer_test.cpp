// The player driven tick by tick over scripted soundtracks; the expected MIDI streams are short
// "tick  bytes" logs.
#include <gtest/gtest.h>

#include <string>

#include "player_rig.h"

namespace player {
namespace {

using song::kOrderGoTo;
using song::kOrderStop;
using song::TrackSetting;
using testing::Cell;

// A cell's note value is the key plus one, because 0 means an empty cell; value 1 is key 0.
constexpr uint8_t kC5 = 61;  // key 60

// The controller messages a stop is expected to send: controller 0x7B with value 0x7F on channels
// 0 to 15 in order, so channel 10 gives BA 7B 7F.
std::string AllNotesOff(int tick) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string log;
  for (int ch = 0; ch < 16; ++ch) {
    log += std::to_string(tick) + "  B" + kHex[ch] + " 7B 7F\n";
  }
  return log;
}

class Sequencer : public testing::PlayerRig {
 protected:
  // Every track of pattern p on one instrument.
  void AllTracks(int pattern, TrackSetting kind, uint8_t value) {
    for (int t = 0; t < song::kTracks; ++t) song.Set(kind, pattern, t, value);
  }
};

TEST_F(Sequencer, FirstTickPlaysRowZeroThenSixTicksARow) {
  song.AddPatterns(1);
  song.Order({0, kOrderStop});
  song.header().reverbType() = 4;
  song.header().chorusType() = 7;
  song.SetCell(0, 0, 0, Cell{0, 0, kC5});
  song.SetCell(0, 0, 1, Cell{0, 0, kC5 + 2});
  Start();
  EXPECT_EQ(recorder.Log(),
            "0  F0 41 10 42 12 40 01 30 04 0B F7\n"
            "0  F0 41 10 42 12 40 01 38 07 00 F7\n");
  EXPECT_EQ(player.playing, kPlaying);
  // Twelve ticks cover rows 0 and 1, at ticks 1 and 7, with their effects ticks. Controller 1 is
  // not part of the note's setup; it waits for the first effects tick, tick 2.
  Ticks(12);
  // The first note on a channel brings its program and every controller; later notes on the
  // sounding track release the old key first and send only what changed.
  EXPECT_EQ(Log(),
            "1  B0 00 00\n"
            "1  C0 00\n"
            "1  B0 5B 00\n"
            "1  B0 5D 00\n"
            "1  B0 0A 40\n"
            "1  B0 07 60\n"
            "1  E0 00 40\n"
            "1  90 3C 68\n"
            "2  B0 01 00\n"
            "7  80 3C 7F\n"
            "7  90 3E 68\n");
}

TEST_F(Sequencer, SpeedDigitGovernsItsOwnRowAndTheHighestTrackWins) {
  song.AddPatterns(1);
  song.Order({0, kOrderStop});
  for (int row = 0; row < 3; ++row) song.SetCell(0, 0, row, Cell{0, 0, uint8_t(kC5 + row)});
  // The speed is the high digit of the effect byte. Track 10's 2 beats track 3's 3, so row 0 lasts
  // ticks 1 and 2 and row 1 starts at 3; row 1's own 4 then puts row 2 at tick 7.
  song.SetCell(0, 3, 0, Cell{0x30, 0, 0});
  song.SetCell(0, 10, 0, Cell{0x20, 0, 0});
  // SetCell replaces the whole cell, so the note written by the loop has to be given again.
  song.SetCell(0, 0, 1, Cell{0x40, 0, kC5 + 1});
  Start();
  Ticks(8);
  EXPECT_EQ(recorder.NoteOns(), "1:60 3:61 7:62");
}

TEST_F(Sequencer, OrderListPlaysEachEntryOnceAndStopsSilently) {
  song.AddPatterns(6);
  song.Order({3, 5, kOrderStop});
  song.SetCell(3, 0, 0, Cell{0, 0, kC5});
  // Pattern 4 is not in the order list; its key 61 would sound if the player stepped through
  // pattern numbers instead of entries.
  song.SetCell(4, 0, 0, Cell{0, 0, kC5 + 1});
  song.SetCell(5, 0, 0, Cell{0, 0, kC5 + 2});
  Start();
  // Two patterns of 64 rows at 6 ticks make 768 ticks: the second starts at tick 385, and the Stop
  // entry is not reached until tick 769.
  Ticks(768);
  EXPECT_EQ(recorder.NoteOns(), "1:60 385:62");
  EXPECT_EQ(player.playing, kPlaying);
  EXPECT_EQ(Ticks(1), TickResult::Ok);
  EXPECT_EQ(player.playing, 0);
  EXPECT_EQ(player.currentPattern, kOrderStop);
  // The controllers go out first, then the release of key 62, which has sounded since pattern 5's
  // first row.
  EXPECT_EQ(recorder.LogOfTick(769), AllNotesOff(769) + "769  80 3E 7F\n");
  Ticks(20);
  EXPECT_EQ(recorder.LogOfTick(780), "");
}

TEST_F(Sequencer, GoToLoopsBackwards) {
  song.AddPatterns(4);
  song.Order({0, 1, 2, 3, kOrderGoTo});
  // A Go To entry takes its target from its own transpose byte: entry 4 jumps to entry 1, so
  // pattern 0 is heard once.
  song.Transpose(4, 1);
  for (int p = 0; p < 4; ++p) song.SetCell(p, 0, 0, Cell{0, 0, uint8_t(1 + p)});
  song.SetCell(0, 31, 0, Cell{0x10, 0, 0});  // speed 1: a pattern lasts 64 ticks
  Start();
  // Ten pattern lengths. Only pattern 0 holds a speed digit, so the even spacing of 64 ticks also
  // shows that a speed lasts into the patterns after it.
  Ticks(64 * 10);
  EXPECT_EQ(recorder.NoteOns(), "1:0 65:1 129:2 193:3 257:1 321:2 385:3 449:1 513:2 577:3");
}

TEST_F(Sequencer, GoToItselfOrForwardIsAnIllegalJump) {
  // Entry 4 is the Go To itself and entry 6 lies ahead of it; both must be refused.
  for (uint8_t target : {4, 6}) {
    SCOPED_TRACE(int(target));
    NextCase();
    song.AddPatterns(1);
    song.Order({0, 0, 0, 0, kOrderGoTo, 0, 0, kOrderStop});
    song.Transpose(4, target);
    song.SetCell(0, 31, 0, Cell{0x10, 0, 0});
    // Starting at entry 3 leaves a single pattern of 64 one-tick rows, so the Go To is read at
    // tick 65.
    Start(3);
    EXPECT_EQ(Ticks(64), TickResult::Ok);
    EXPECT_EQ(Ticks(1), TickResult::IllegalJump);
    EXPECT_EQ(player.orderPos, 4);
    // Nothing is sent for the failing row; the interrupt stops the player.
    EXPECT_EQ(recorder.LogOfTick(65), "");
  }
}

TEST_F(Sequencer, EndPatternAtRowZeroSkipsTheEntry) {
  struct Case {
    int entries;  // entries holding pattern 0, whose row 0 ends it at once
    TickResult result;
    const char* noteOns;
  };
  // The search for a playable row is bounded within a tick: after 15 skipped entries the sixteenth
  // still plays, but 16 skips are reported as an illegal jump.
  for (Case c : {Case{1, TickResult::Ok, "1:62"}, Case{15, TickResult::Ok, "1:62"},
                 Case{16, TickResult::IllegalJump, ""}}) {
    SCOPED_TRACE(c.entries);
    NextCase();
    song.AddPatterns(2);
    for (int e = 0; e < c.entries; ++e) song.header().orderEntry(e) = 0;
    song.header().orderEntry(c.entries) = 1;
    song.header().orderEntry(c.entries + 1) = kOrderStop;
    song.SetCell(0, 0, 0, Cell{0, 0, kC5});
    // Track 17 comes after the note on track 0, so the row already holds a note when it is
    // abandoned; key 60 must still not sound.
    song.SetCell(0, 17, 0, Cell{0x0F, 0, 0});
    song.SetCell(1, 0, 0, Cell{0, 0, kC5 + 2});
    Start();
    EXPECT_EQ(Ticks(1), c.result);
    EXPECT_EQ(recorder.NoteOns(), c.noteOns);
  }
}

TEST_F(Sequencer, EndPatternEndsTheRowAtItsTrack) {
  // Two End Pattern commands in one row skip one entry, and a speed digit on a track after
  // the first is not read.
  song.AddPatterns(3);
  song.Order({0, 1, 2, kOrderStop});
  // This command alone moves on to entry 1. If track 20's command counted too, the first note
  // would be key 62 from pattern 2.
  song.SetCell(0, 5, 0, Cell{0x0F, 0, 0});
  // Were this speed digit read, pattern 1's row 3 would play at tick 4; at speed 6 it falls on 1 +
  // 3 * 6 = 19.
  song.SetCell(0, 20, 0, Cell{0x1F, 0, 0});
  song.SetCell(1, 0, 0, Cell{0, 0, kC5});
  song.SetCell(1, 0, 3, Cell{0, 0, kC5 + 1});
  song.SetCell(2, 0, 0, Cell{0, 0, kC5 + 2});
  Start();
  Ticks(19);
  EXPECT_EQ(recorder.NoteOns(), "1:60 19:61");
  EXPECT_EQ(player.orderPos, 1);
}

TEST_F(Sequencer, EndPatternAtRowTwenty) {
  struct Case {
    uint16_t follow;
    const char* lastNoteOns;  // the note-ons of ticks 19 to 22
  };
  // At speed 1 row r plays at tick r + 1, so row 20 ends the pattern at tick 21. Without follow
  // the same entry starts over at key 0; with it, entry 1 begins with note value 51, key 50.
  for (Case c : {Case{0, "19:18 20:19 21:0 22:1"}, Case{1, "19:18 20:19 21:50 22:51"}}) {
    SCOPED_TRACE(c.follow);
    NextCase();
    song.AddPatterns(2);
    song.Order({0, 1, kOrderStop});
    for (int row = 0; row < 64; ++row) {
      song.SetCell(0, 0, row, Cell{0, 0, uint8_t(1 + row)});
      // Keys 50 to 69 keep this pattern apart from the keys 0 to 19 heard from pattern 0, so the
      // log shows which one is playing.
      song.SetCell(1, 0, row, Cell{0, 0, uint8_t(1 + 50 + row % 20)});
    }
    song.SetCell(0, 31, 0, Cell{0x10, 0, 0});
    song.SetCell(0, 1, 20, Cell{0x0F, 0, 0});
    Start(0, c.follow);
    Ticks(22);
    std::string all = recorder.NoteOns();
    EXPECT_EQ(all.substr(all.find("19:")), c.lastNoteOns);
    if (c.follow == 0) {
      // Two more rounds of 20 rows, to show that the repeat is not a single one.
      Ticks(40);
      // Rows 0..19 over and over: row 20's own note never sounds.
      EXPECT_EQ(recorder.NoteOns().find(":20"), std::string::npos);
      EXPECT_EQ(player.orderPos, 0);
    }
  }
}

TEST_F(Sequencer, TransposeLeavesDrumTracksAlone) {
  struct Case {
    uint8_t transpose;
    const char* noteOns;  // the melodic track's key, then the drum track's
  };
  // Bit 7 of the transpose is a sign and the rest a size: 0x83 is 3 down, from 60 to 57, and 0x80
  // is minus zero. Read as two's complement, 0x83 would be 125 down.
  for (Case c : {Case{0x83, "1:57 1:60"}, Case{0x05, "1:65 1:60"}, Case{0x80, "1:60 1:60"}}) {
    SCOPED_TRACE(int(c.transpose));
    NextCase();
    song.AddPatterns(1);
    song.Order({0, kOrderStop});
    song.Transpose(0, c.transpose);
    song.SetCell(0, 0, 0, Cell{0, 0, kC5});
    song.SetCell(0, 1, 0, Cell{0, 0, kC5});
    // Instrument 0xF0 makes this a drum track on channel 9. There a key selects a drum, so a
    // shifted key would be a different sound, not a different pitch.
    song.Set(TrackSetting::Instrument, 0, 1, 0xF0);
    Start();
    Ticks(1);
    EXPECT_EQ(recorder.NoteOns(), c.noteOns);
    EXPECT_NE(recorder.LogOfTick(1).find("1  99 3C 68"), std::string::npos);
  }
}

TEST_F(Sequencer, KeysOutsideMidiRangeAreNotPlayedButEndTheNoteBefore) {
  song.AddPatterns(1);
  song.Order({0, kOrderStop});
  song.Transpose(0, 0x3F);  // 63 up
  song.SetCell(0, 0, 0, Cell{0, 0, kC5});
  song.SetCell(0, 0, 1, Cell{0, 0, 96});    // key 95 + 63
  song.SetCell(0, 0, 2, Cell{0, 0, 1});     // key 63
  song.SetCell(0, 0, 3, Cell{0, 0, 0xC8});  // not a note value: read as empty
  Start();
  Ticks(24);
  EXPECT_EQ(recorder.NoteOns(), "1:123 13:63");
  // Key 158 does not fit a MIDI data byte, so this row sends only the release of key 123, which is
  // 0x7B.
  EXPECT_EQ(recorder.LogOfTick(7), "7  80 7B 7F\n");
  // Unlike the key out of range, a value that is no note leaves key 63 sounding.
  EXPECT_EQ(recorder.LogOfTick(19), "");
}

TEST_F(Sequencer, ProgramSelection) {
  struct Case {
    uint16_t gmMode;
    uint8_t instrument;
    const char* selection;
  };
  // The limits are the point here. In mode 0, 188 and 0xF8 still select something, while 189, 0xF9
  // and 0xFF fall back to bank 0, program 0 on a melodic channel. In mode 1 the bank stays 0,
  // numbers up to 127 go out unchanged as the program, and the higher ones listed give program 0.
  const Case cases[] = {
      {0, 5, "1  B0 00 08\n1  C0 04\n"},    {0, 36, "1  B0 00 10\n1  C0 19\n"},
      {0, 188, "1  B0 00 03\n1  C0 7F\n"},  {0, 0xF1, "1  B9 00 00\n1  C9 08\n"},
      {0, 0xF7, "1  B9 00 00\n1  C9 7F\n"}, {0, 0xF8, "1  B9 00 00\n1  C9 38\n"},
      {0, 0xFF, "1  B0 00 00\n1  C0 00\n"}, {0, 189, "1  B0 00 00\n1  C0 00\n"},
      {0, 0xF9, "1  B0 00 00\n1  C0 00\n"}, {1, 5, "1  B0 00 00\n1  C0 05\n"},
      {1, 127, "1  B0 00 00\n1  C0 7F\n"},  {1, 128, "1  B0 00 00\n1  C0 00\n"},
      {1, 188, "1  B0 00 00\n1  C0 00\n"},  {1, 0xF1, "1  B9 00 00\n1  C9 00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gmMode) + " " + std::to_string(c.instrument));
    NextCase();
    song.AddPatterns(1);
    song.Order({0, kOrderStop});
    // With every track on the same instrument the melodic cases land on channel 0; a track that
    // differs from the rest can get another channel, as the next test shows.
    AllTracks(0, TrackSetting::Instrument, c.instrument);
    song.SetCell(0, 0, 0, Cell{0, 0, kC5});
    Start(0, 1, c.gmMode);
    Ticks(1);
    // Only the start of the tick is compared, since controllers and the note follow the selection.
    EXPECT_EQ(recorder.LogOfTick(1).substr(0, std::string(c.selection).size()), c.selection);
  }
}

TEST_F(Sequencer, SoundingNoteEndsOnItsOwnChannelWhenTheTrackMoves) {
  song.AddPatterns(2);
  song.Order({0, 1, kOrderStop});
  song.SetCell(0, 31, 0, Cell{0x10, 0, 0});
  song.SetCell(0, 0, 0, Cell{0, 0, kC5});
  song.SetCell(1, 0, 0, Cell{0, 0, kC5 + 2});
  // Instrument 5 parts track 0 from the other tracks and moves it to channel 1. The release must
  // still name channel 0, where key 60 was started, or that key would hang.
  song.Set(TrackSetting::Instrument, 1, 0, 5);
  song.Set(TrackSetting::Reverb, 1, 0, 0x20);
  Start();
  Ticks(65);
  EXPECT_EQ(recorder.LogOfTick(65),
            "65  80 3C 7F\n"
            "65  B1 00 08\n"
            "65  C1 04\n"
            "65  B1 5B 20\n"
            "65  B1 5D 00\n"
            "65  B1 0A 40\n"
            "65  B1 07 60\n"
            "65  E1 00 40\n"
            "65  91 3E 68\n");
}

TEST_F(Sequencer, BendUpRisesForFiveTicksThenHolds) {
  song.AddPatterns(1);
  song.Order({0, kOrderStop});
  song.Set(TrackSetting::Velocity, 0, 0, 0x80 | 0x68);  // a channel of its own
  // Parameter 0x10 adds 0x100 to the 14-bit bend at each effects tick: 0x2000 becomes 0x2100, sent
  // as low seven bits 00 and high seven bits 42.
  song.SetCell(0, 0, 0, Cell{0x06, 0x10, kC5});
  song.SetCell(0, 0, 2, Cell{0, 0, kC5});
  Start();
  Ticks(13);
  // Each step goes out one effects tick after it is made. The fifth, made at tick 6, passes over
  // row tick 7 and appears at tick 8; the new note at tick 13 returns the bend to its centre.
  EXPECT_EQ(recorder.LogOfChannel(1),
            "1  B1 00 00\n"
            "1  C1 00\n"
            "1  B1 5B 00\n"
            "1  B1 5D 00\n"
            "1  B1 0A 40\n"
            "1  B1 07 60\n"
            "1  E1 00 40\n"
            "1  91 3C 68\n"
            "2  B1 01 00\n"
            "3  E1 00 42\n"
            "4  E1 00 44\n"
            "5  E1 00 46\n"
            "6  E1 00 48\n"
            "8  E1 00 4A\n"
            "13  81 3C 7F\n"
            "13  E1 00 40\n"
            "13  91 3C 68\n");
}

TEST_F(Sequencer, ModulateActsOnlyOnRowsWithoutANewNote) {
  song.AddPatterns(1);
  song.Order({0, kOrderStop});
  song.Set(TrackSetting::Velocity, 0, 0, 0x80 | 0x68);
  // Beside a new note the 0x40 is ignored, so controller 1 goes out as 00 and stays there through
  // the row.
  song.SetCell(0, 0, 0, Cell{0x05, 0x40, kC5});
  // The top bit is dropped to keep a valid data byte: 0xC0 becomes 0x40.
  song.SetCell(0, 0, 1, Cell{0x05, 0xC0, 0});
  Start();
  Ticks(8);
  std::string log = recorder.LogOfChannel(1);
  EXPECT_EQ(log.substr(log.find("2  ")), "2  B1 01 00\n8  B1 01 40\n");
}

TEST_F(Sequencer, SharedChannelAlternatesDifferingControllers) {
  song.AddPatterns(1);
  song.Order({0, kOrderStop});
  // Track 0's pan becomes 0x10 while the other tracks on channel 0 keep 0x40. Track 0 is served
  // last, so its value comes second at each tick.
  song.SetCell(0, 0, 0, Cell{0x02, 0x10, 0});
  Start();
  Ticks(64 * 6);
  // Steady values go out once; the two pans of channel 0 take turns at every effects tick.
  EXPECT_EQ(recorder.LogOfTick(2),
            "2  B0 5B 00\n2  B0 5D 00\n2  B0 0A 40\n2  B0 07 60\n2  E0 00 40\n2  B0 01 00\n"
            "2  B0 0A 10\n");
  EXPECT_EQ(recorder.LogOfTick(3), "3  B0 0A 40\n3  B0 0A 10\n");
  // Tick 7 starts a row; controllers wait for effects ticks, so without a note it is silent.
  EXPECT_EQ(recorder.LogOfTick(7), "");
  EXPECT_EQ(recorder.LogOfTick(8), "8  B0 0A 40\n8  B0 0A 10\n");
}

TEST_F(Sequencer, SteadyValuesSendNothingBetweenRows) {
  song.AddPatterns(1);
  song.Order({0, kOrderStop});
  for (int row = 0; row < 64; row += 4) song.SetCell(0, 0, row, Cell{0, 0, kC5});
  Start();
  Ticks(2);
  size_t afterFirstEffects = recorder.bytes.size();
  // This ends at tick 384, the pattern's last, before the Stop entry can add controllers of its
  // own.
  Ticks(64 * 6 - 2);
  for (size_t i = afterFirstEffects; i < recorder.bytes.size(); ++i) {
    uint8_t status = recorder.bytes[i].value;
    // Running status is never used, so the status bytes alone show which kinds of message went
    // out.
    if (status < 0x80) continue;
    EXPECT_TRUE((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90)
        << "tick " << recorder.bytes[i].tick;
  }
}

TEST_F(Sequencer, SlidesAndSetCommandsKeepTheirLimits) {
  struct Case {
    uint8_t effect;
    uint8_t parameter;
    uint16_t bend;
    uint8_t volume;
  };
  // Five steps from bend 0x2000 and volume 96. A bend step is 16 times the parameter: 0xFF up
  // gives 8192 + 5 * 4080 = 28592, held at 0x3FFF, and 0x10 down gives 0x2000 - 0x500 = 0x1B00. A
  // volume step is the parameter itself: 96 + 5 * 5 = 121, while 96 + 5 * 48 is held at 127. The
  // set command keeps seven bits, 0xC5 becoming 0x45.
  const Case cases[] = {
      {0x06, 0xFF, 0x3FFF, 96},   {0x07, 0xFF, 0, 96},     {0x07, 0x10, 0x1B00, 96},
      {0x0A, 0x30, 0x2000, 127},  {0x0B, 0x30, 0x2000, 0}, {0x0A, 0x05, 0x2000, 121},
      {0x0C, 0xC5, 0x2000, 0x45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.effect) + " " + std::to_string(c.parameter));
    NextCase();
    song.AddPatterns(1);
    song.Order({0, kOrderStop});
    song.SetCell(0, 0, 0, Cell{c.effect, c.parameter, kC5});
    Start();
    Ticks(6);  // a row and its five effects ticks
    EXPECT_EQ(player.tracks[0].bend, c.bend);
    EXPECT_EQ(player.tracks[0].volume, c.volume);
  }
}

TEST_F(Sequencer, MutedTrackEndsItsNoteAtTheNextRow) {
  song.AddPatterns(1);
  song.Order({0, kOrderStop});
  song.SetCell(0, 0, 0, Cell{0, 0, kC5});
  song.SetCell(0, 0, 1, Cell{0, 0, kC5 + 1});
  song.SetCell(0, 0, 3, Cell{0, 0, kC5 + 3});
  Start();
  Ticks(1);
  // Set once key 60 is sounding: row 1 then releases it and its own key 61 is dropped.
  player.muted[0] = 1;
  Ticks(6);
  EXPECT_EQ(recorder.LogOfTick(7), "7  80 3C 7F\n");
  // Unmuting brings no note back. Row 2 is empty, so the next sound is row 3 at tick 1 + 3 * 6 =
  // 19.
  player.muted[0] = 0;
  Ticks(12);
  EXPECT_EQ(recorder.NoteOns(), "1:60 19:63");
}

TEST_F(Sequencer, StopReleasesEverythingAndResumeGoesOnWhereItStopped) {
  song.AddPatterns(1);
  song.Order({0, kOrderStop});
  song.SetCell(0, 0, 0, Cell{0, 0, kC5});
  song.SetCell(0, 5, 0, Cell{0, 0, kC5 + 5});
  song.SetCell(0, 5, 1, Cell{0, 0, kC5 + 7});
  Start();
  Ticks(3);
  // This labels Stop's bytes only; the rig's own count stays at 3, so the five ticks below are 4
  // to 8.
  recorder.tick = 100;
  player.Stop();
  EXPECT_EQ(player.playing, 0);
  // Slot order: tracks of one instrument from the highest down.
  EXPECT_EQ(recorder.LogOfTick(100), AllNotesOff(100) + "100  80 41 7F\n100  80 3C 7F\n");
  EXPECT_EQ(Ticks(5), TickResult::Ok);
  EXPECT_EQ(recorder.LogOfTick(8), "");  // stopped: ticks do nothing

  player.Resume();
  Ticks(4);  // the countdown goes on from where it stood: row 1 at the fourth tick
  // Key 65 is released a second time, because the track still holds it as its old key after the
  // stop.
  EXPECT_EQ(recorder.LogOfTick(12), "12  80 41 7F\n12  90 43 68\n");
}

TEST_F(Sequencer, EditOfTheEntryInPlayTakesEffectAtTheNextRow) {
  song.AddPatterns(2);
  song.Order({0, kOrderStop});
  song.SetCell(0, 0, 1, Cell{0, 0, kC5});
  song.SetCell(1, 0, 1, Cell{0, 0, kC5 + 4});
  Start();
  Ticks(1);
  // Changed during row 0. The position within the pattern is kept, so tick 7 plays row 1 of
  // pattern 1, key 64 instead of 60.
  song.header().orderEntry(0) = 1;
  Ticks(6);
  EXPECT_EQ(recorder.NoteOns(), "7:64");
}

TEST_F(Sequencer, PlaybackNeverReadsPastTheLastEntry) {
  song.AddPatterns(2);
  song.header().orderEntry(127) = 0;
  // The byte after entry 127 is the first transpose byte: a player reading on would find
  // pattern 1 there.
  song.Transpose(0, 1);
  song.SetCell(1, 0, 0, Cell{0, 0, kC5});
  song.SetCell(0, 31, 0, Cell{0x1F, 0, 0});  // speed 1, End Pattern: on to the next entry
  // Row 0 ends its pattern at once, so the same tick moves past entry 127; the player then stops
  // as at a Stop entry and reports no error.
  Start(127, 1);
  EXPECT_EQ(Ticks(1), TickResult::Ok);
  EXPECT_EQ(player.playing, 0);
  EXPECT_EQ(recorder.NoteOns(), "");
}

TEST_F(Sequencer, EntryNamingAMissingPatternIsAnIllegalJump) {
  // Patterns 0 and 1 exist, so 2 is the first number without a block.
  for (uint8_t entry : {2, 63, 0x70}) {
    SCOPED_TRACE(int(entry));
    NextCase();
    song.AddPatterns(2);
    song.Order({entry, kOrderStop});
    Start();
    EXPECT_EQ(Ticks(1), TickResult::IllegalJump);
  }
}

}  // namespace
}  // namespace player
