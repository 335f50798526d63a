// The timer interrupt on a deterministic machine: install and remove, the chained BIOS clock,
// fast forward, the messages, the trace and the live displays on the text page.
#include "editor/timer/timer_tick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/tests/player_rig.h"

namespace editor {
namespace {

using player::kPlaying;
using player::testing::Cell;
using song::kOrderGoTo;
using song::kOrderStop;
using song::TrackSetting;

// The two vector services as DOS answers them, over the machine's vector table.
class VectorServices : public pc::DosCaller {
 public:
  explicit VectorServices(pc::InterruptVectors& vectors) : vectors_(vectors) {}
  pc::DosResult Call(const pc::DosRequest& request) override {
    functions.push_back(uint8_t(request.function));
    pc::DosResult result;
    if (request.function == pc::DosFunction::GetVector) {
      result.handler = vectors_.Get(request.al);
    } else if (request.function == pc::DosFunction::SetVector) {
      vectors_.Set(request.al, request.handler);
    } else {
      result.carry = true;
      result.ax = pc::kDosInvalidFunction;
    }
    return result;
  }
  std::vector<uint8_t> functions;

 private:
  pc::InterruptVectors& vectors_;
};

std::string AllNotesOffFor(int tick) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string log;
  for (int ch = 0; ch < 16; ++ch) log += std::to_string(tick) + "  B" + kHex[ch] + " 7B 7F\n";
  return log;
}

class TimerRig : public player::testing::PlayerRig {
 protected:
  TimerRig()
      : dos(machine.vectors),
        timer(TimerTickParts{machine.memory, machine.ports, dos, player, structure, pattern}) {}

  // Fires interrupts, labelling the bytes of each with its number.
  void Interrupts(int count) {
    for (int i = 0; i < count; ++i) {
      recorder.tick = int(machine.InterruptCount()) + 1;
      machine.FireTimerInterrupt();
    }
  }

  std::string Text(int row, int column, int count) const {
    std::string text;
    const uint8_t* page = machine.memory.At(pc::kTextSegment);
    for (int i = 0; i < count; ++i) text += char(page[2 * (row * 80 + column + i)]);
    return text;
  }
  uint8_t Attribute(int row, int column) const {
    return machine.memory.At(pc::kTextSegment)[2 * (row * 80 + column) + 1];
  }
  void Put(int row, int column, char character, uint8_t attribute) {
    uint8_t* cell = machine.memory.At(pc::kTextSegment) + 2 * (row * 80 + column);
    cell[0] = uint8_t(character);
    cell[1] = attribute;
  }
  // The four meter cells of a track, top to bottom.
  std::string Meter(int track) const {
    std::string cells;
    for (int row = 44; row < 48; ++row) cells += Text(row, MeterColumn(track), 1);
    return cells;
  }

  VectorServices dos;
  StructureEditorState structure;
  PatternEditorState pattern;
  TimerTick timer;
};

TEST_F(TimerRig, InstallChainsTheBiosClockAtItsUsualRate) {
  pc::InterruptHandler bios = machine.vectors.Get(pc::kTimerVector);
  ASSERT_TRUE(timer.TimerInstall());
  EXPECT_EQ(timer.previousTimerHandler, bios);
  EXPECT_EQ(machine.vectors.Get(pc::kTimerVector), timer.Handler());
  EXPECT_EQ(machine.pit.Divisor(), 0x8000u);
  EXPECT_EQ(machine.pit.Mode(), 2);

  std::vector<uint32_t> clock;
  for (int i = 0; i < 6; ++i) {
    Interrupts(1);
    clock.push_back(machine.BiosTicks());
    // Every interrupt is acknowledged exactly once: by the clock on the chained ones, by the
    // handler itself on the others.
    EXPECT_EQ(machine.pic.EndOfInterruptCount(), uint64_t(i + 1));
  }
  EXPECT_EQ(clock, (std::vector<uint32_t>{1, 1, 2, 2, 3, 3}));

  ASSERT_TRUE(timer.TimerRemove());
  EXPECT_EQ(machine.vectors.Get(pc::kTimerVector), bios);
  EXPECT_EQ(machine.pit.Divisor(), 65536u);
  EXPECT_EQ(dos.functions, (std::vector<uint8_t>{0x35, 0x25, 0x25}));

  // Installed again, the chain starts over with the clock.
  ASSERT_TRUE(timer.TimerInstall());
  Interrupts(1);
  EXPECT_EQ(machine.BiosTicks(), 4u);
}

TEST_F(TimerRig, AltHoldsEveryRowToTwoTicks) {
  struct Case {
    uint8_t speedEffect;
    bool alt;
    const char* noteOns;
  };
  for (Case c : {Case{0x00, false, "1:60 7:61 13:62"}, Case{0x00, true, "1:60 3:61 5:62"},
                 Case{0x10, true, "1:60 2:61 3:62"}, Case{0x20, true, "1:60 3:61 5:62"}}) {
    SCOPED_TRACE(std::to_string(c.speedEffect) + (c.alt ? " alt" : ""));
    NextCase();
    song.AddPatterns(1);
    song.Order({0, kOrderStop});
    for (int row = 0; row < 3; ++row) song.SetCell(0, 0, row, Cell{0, 0, uint8_t(61 + row)});
    song.SetCell(0, 1, 0, Cell{c.speedEffect, 0, 0});
    timer.TimerInstall();
    Start();
    machine.memory.Write8(pc::kShiftFlagsAddress, c.alt ? pc::kAlt : 0);
    for (int i = 1; i <= 13; ++i) {
      recorder.tick = i;
      machine.FireTimerInterrupt();
    }
    EXPECT_EQ(recorder.NoteOns().substr(0, std::string(c.noteOns).size()), c.noteOns);
    player.Stop();
    timer.TimerRemove();
  }
}

TEST_F(TimerRig, IllegalJumpStopsThePlayerAndItsMessageStaysUntilPlayingAgain) {
  song.AddPatterns(1);
  song.Order({kOrderGoTo, kOrderStop});
  song.Transpose(0, 1);
  timer.TimerInstall();
  Start();
  Put(kIllegalJumpRow, 2, 'x', 0x0F);
  Interrupts(1);
  EXPECT_EQ(player.playing, 0);
  EXPECT_EQ(Text(kIllegalJumpRow, 3, 32), "Don't jump to illegal position! ");
  EXPECT_EQ(Attribute(kIllegalJumpRow, 3), 0xF4);
  EXPECT_EQ(Attribute(kIllegalJumpRow, 34), 0xF4);
  EXPECT_EQ(Text(kIllegalJumpRow, 2, 1), "x");
  EXPECT_EQ(recorder.LogOfTick(1), AllNotesOffFor(1));

  Interrupts(3);
  EXPECT_EQ(Text(kIllegalJumpRow, 3, 32), "Don't jump to illegal position! ");

  // Resuming meets the same jump again; a mended order list plays and blanks the message.
  player.Resume();
  Interrupts(1);
  EXPECT_EQ(player.playing, 0);
  song.header().orderEntry(0) = 0;
  player.Resume();
  Interrupts(1);
  EXPECT_EQ(player.playing, kPlaying);
  EXPECT_EQ(Text(kIllegalJumpRow, 3, 32), std::string(32, ' '));
}

TEST_F(TimerRig, OutOfChannelsMessageFollowsTheAllocation) {
  song.AddPatterns(2);
  song.Order({0, 1, kOrderStop});
  for (int t = 0; t < 32; ++t) song.Set(TrackSetting::Instrument, 0, t, uint8_t(t % 16));
  song.SetCell(0, 0, 0, Cell{0x10, 0, 0});  // speed 1
  timer.TimerInstall();
  Start();
  Interrupts(1);
  EXPECT_EQ(Text(kOutOfChannelsRow, 39, 32), "Out of unallocated midichannels!");
  EXPECT_EQ(Attribute(kOutOfChannelsRow, 39), 0xF4);
  EXPECT_EQ(Attribute(kOutOfChannelsRow, 70), 0xF4);
  Interrupts(63);
  EXPECT_EQ(Text(kOutOfChannelsRow, 39, 32), "Out of unallocated midichannels!");
  // Pattern 1 has every track on one instrument: the allocation fits again.
  Interrupts(1);
  EXPECT_EQ(Text(kOutOfChannelsRow, 39, 32), std::string(32, ' '));
}

TEST_F(TimerRig, ChannelGridShowsWhatWasSentAndKeepsTheRest) {
  song.AddPatterns(1);
  song.Order({0, kOrderStop});
  song.Set(TrackSetting::Velocity, 0, 0, 0x80 | 0x68);
  song.Set(TrackSetting::Pan, 0, 0, 0x2A);
  song.Set(TrackSetting::Reverb, 0, 0, 0x7F);
  song.Set(TrackSetting::Chorus, 0, 0, 0x05);
  song.SetCell(0, 0, 0, Cell{0x0C, 0x3B, 61});
  timer.TimerInstall();
  Put(6, 31 + 3 * 15, 'Q', 0x0F);
  Start();
  timer.ClearChannelGrid();
  Put(8, 31 + 3 * 2, 'Z', 0x07);  // a channel with nothing sent keeps whatever is there
  Put(6, 33, 'g', 0x07);
  Interrupts(1);
  // Track 0 plays on channel 1: volume, pan, reverb and chorus, top to bottom.
  EXPECT_EQ(Text(6, 34, 2) + Text(7, 34, 2) + Text(8, 34, 2) + Text(9, 34, 2), "3B2A7F05");
  EXPECT_EQ(Attribute(9, 35), 0x78);
  EXPECT_EQ(Text(6, 31 + 3 * 15, 2), "00");  // cleared over a bright white cell
  EXPECT_EQ(Text(8, 31 + 3 * 2, 2), "Z0");
  EXPECT_EQ(Text(6, 33, 1), "g");  // the gaps between channels stay untouched
  Interrupts(1);                   // the first effects tick sends channel 0's values
  EXPECT_EQ(Text(6, 31, 2) + Text(7, 31, 2), "6040");
}

TEST_F(TimerRig, NoteMeterRisesAfterTheNoteAndFallsByHalfACell) {
  song.AddPatterns(1);
  song.Order({0, kOrderStop});
  song.Set(TrackSetting::Velocity, 0, 0, 0x68);
  song.Set(TrackSetting::Velocity, 0, 5, 0x0F);
  song.SetCell(0, 0, 0, Cell{0, 0, 61});
  song.SetCell(0, 5, 0, Cell{0, 0, 61});
  timer.TimerInstall();
  Start();
  Interrupts(1);
  EXPECT_EQ(Meter(0), "    ");
  const std::string half = "\xDC", full = "\xDB";
  Interrupts(1);
  EXPECT_EQ(Meter(0), half + full + full + full);
  EXPECT_EQ(Meter(5), "   " + half);
  EXPECT_EQ(Attribute(44, MeterColumn(0)), 0x0C);
  EXPECT_EQ(Attribute(45, MeterColumn(0)), 0x0E);
  EXPECT_EQ(Attribute(46, MeterColumn(0)), 0x0A);
  EXPECT_EQ(Attribute(47, MeterColumn(0)), 0x0A);
  // The groups of four tracks leave a column between them.
  EXPECT_EQ(MeterColumn(5), 43);

  // Stopped, the meter still falls: level 6 next, then empty after eight interrupts in all.
  player.Stop();
  Interrupts(1);
  EXPECT_EQ(Meter(0), " " + full + full + full);
  EXPECT_EQ(Meter(5), "    ");
  Interrupts(5);
  EXPECT_EQ(Meter(0), "   " + half);
  Interrupts(1);
  EXPECT_EQ(Meter(0), "    ");
}

TEST(NoteMeter, LevelsAndProtectedCells) {
  struct Case {
    uint8_t velocity;
    const char* cells;  // top to bottom
  };
  for (Case c :
       {Case{0x7F, "\xDB\xDB\xDB\xDB"}, Case{0x68, "\xDC\xDB\xDB\xDB"}, Case{0x40, " \xDC\xDB\xDB"},
        Case{0x20, "  \xDC\xDB"}, Case{0x10, "   \xDB"}, Case{0x0F, "   \xDC"}}) {
    SCOPED_TRACE(int(c.velocity));
    std::vector<uint8_t> page(80 * 50 * 2, 0);
    std::array<uint8_t, song::kTracks> velocities{};
    velocities[9] = c.velocity;
    NoteMeter meter;
    meter.Update(page.data(), velocities);
    EXPECT_EQ(velocities[9], 0);
    meter.Update(page.data(), velocities);
    std::string cells;
    for (int row = 44; row < 48; ++row) cells += char(page[2 * (row * 80 + MeterColumn(9))]);
    EXPECT_EQ(cells, c.cells);
  }

  // A box drawn in bright white over the meter is spared, whatever its background.
  std::vector<uint8_t> page(80 * 50 * 2, 0);
  uint8_t* boxed = &page[2 * (46 * 80 + MeterColumn(0))];
  boxed[0] = 'B';
  boxed[1] = 0x1F;
  uint8_t* dim = &page[2 * (47 * 80 + MeterColumn(0))];
  dim[0] = 'D';
  dim[1] = 0x17;
  std::array<uint8_t, song::kTracks> velocities{};
  velocities[0] = 0x7F;
  NoteMeter meter;
  meter.Update(page.data(), velocities);
  meter.Update(page.data(), velocities);
  EXPECT_EQ(boxed[0], 'B');
  EXPECT_EQ(boxed[1], 0x1F);
  EXPECT_EQ(dim[0], 0xDB);
  EXPECT_EQ(dim[1], 0x0A);
}

TEST_F(TimerRig, TraceMovesTheCursorsToThePlayingPosition) {
  struct Case {
    uint16_t entry;
    uint8_t orderRow, orderTop, orderColumn;
  };
  for (Case c : {Case{12, 7, 5, 0}, Case{3, 3, 0, 1}, Case{7, 7, 0, 1}, Case{8, 7, 1, 0},
                 Case{127, 2, 9, 1}}) {
    SCOPED_TRACE(c.entry);
    NextCase();
    song.AddPatterns(3);
    for (int e = 0; e < 128; ++e) song.header().orderEntry(e) = 2;
    timer.TimerInstall();
    structure = StructureEditorState{9, 2, 1, 0, 0};
    pattern.traceMode = 1;
    pattern.shownPattern = 0;
    pattern.cursorRow = 30;
    Start(c.entry);
    Interrupts(1);
    EXPECT_EQ(structure.orderRow, c.orderRow);
    EXPECT_EQ(structure.orderTop, c.orderTop);
    EXPECT_EQ(structure.orderColumn, c.orderColumn);
    EXPECT_EQ(pattern.shownPattern, 2);
    EXPECT_EQ(pattern.cursorRow, 0);  // the row just played
    Interrupts(6);
    EXPECT_EQ(pattern.cursorRow, 1);
    player.Stop();
    timer.TimerRemove();
  }
}

TEST_F(TimerRig, TraceOffOrStoppedLeavesTheCursors) {
  song.AddPatterns(2);
  song.Order({1, 1, 1, 1, kOrderStop});
  timer.TimerInstall();
  structure = StructureEditorState{0, 0, 1, 0, 0};
  Start(3);
  Interrupts(1);
  EXPECT_EQ(structure.orderRow, 0);
  EXPECT_EQ(pattern.shownPattern, 0);

  // At a Stop entry the structure cursor moves to it, but the pattern view keeps the pattern
  // it shows: the entry names none.
  pattern.traceMode = 1;
  song.header().orderEntry(3) = kOrderStop;
  player.row = 0;
  player.tickCountdown = 1;
  Interrupts(1);
  EXPECT_EQ(player.playing, 0);
  EXPECT_EQ(pattern.shownPattern, 0);
  EXPECT_EQ(structure.orderRow, 3);
}

TEST_F(TimerRig, ViewsAreRedrawnWhilePlayingUnlessTheirKeyLoopDraws) {
  struct Counter {
    int calls = 0;
    static void Count(void* context) { ++static_cast<Counter*>(context)->calls; }
  };
  Counter patternView, structureView;
  timer.drawPatternView = ViewHook{&Counter::Count, &patternView};
  timer.drawStructureView = ViewHook{&Counter::Count, &structureView};
  song.AddPatterns(1);
  song.Order({0, kOrderStop});
  timer.TimerInstall();
  Interrupts(2);  // stopped: no view is drawn
  Start();
  Interrupts(2);
  pattern.drawing = 1;
  Interrupts(3);
  pattern.drawing = 0;
  structure.structureDrawing = 1;
  Interrupts(1);
  EXPECT_EQ(patternView.calls, 3);
  EXPECT_EQ(structureView.calls, 5);
}

}  // namespace
}  // namespace editor
