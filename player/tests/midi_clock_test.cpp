// MIDI clock and transport out: six clocks a row at every speed, stamped between interrupts
// where a row's interrupts do not divide by six, without drift over minutes of song; Start,
// Song Position, Continue and Stop in their places; nothing of it while the clock is off.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/midi_router.h"
#include "pc/mpu401.h"
#include "player/player.h"
#include "player/timer_program.h"
#include "scripted_song.h"

namespace player {
namespace {

using song::kOrderGoTo;
using song::kOrderStop;
using testing::Cell;

constexpr uint16_t kPort = 0x330;
constexpr uint8_t kKey = 61;  // a note cell: key 60

struct Recorded {
  int64_t timeNs;
  bool prompt;
  std::vector<uint8_t> bytes;
};

class RecordingSink : public pc::MidiSink {
 public:
  void Send(const pc::MidiMessage& message) override {
    messages.push_back(Recorded{message.timeNs,
                                message.prompt,
                                {message.bytes.begin(), message.bytes.begin() + message.length}});
  }
  std::vector<Recorded> messages;
};

// A deterministic machine whose MPU-401 feeds a router into a recording sink, so that every
// message keeps the time it was stamped with; the timer interrupt ticks the player and then
// its clock, as the program's interrupt does.
class ClockRig {
 public:
  ClockRig()
      : router(machine, machine.midiLog, &sink),
        mpu(kPort, router, UartInterface()),
        player(machine.ports) {
    machine.ports.Map(kPort, 2, mpu);
    machine.vectors.Set(pc::kTimerVector, pc::InterruptHandler{&ClockRig::Interrupt, this});
    ProgramTimer(machine.ports, kFastDivisor);
    player.clock.on = true;
  }

  static pc::Mpu401::Behaviour UartInterface() {
    pc::Mpu401::Behaviour behaviour;
    behaviour.startsInUart = true;
    return behaviour;
  }

  static void Interrupt(void* self) {
    auto& rig = *static_cast<ClockRig*>(self);
    EndOfInterrupt(rig.machine.ports);
    if (rig.player.Playing()) {
      TickEvent event = rig.player.Step(rig.goingBack);
      if (event == TickEvent::IllegalJump) rig.player.Stop();
      if (event == TickEvent::Row || event == TickEvent::RowAfterGoingBack) {
        rig.rowInterrupts.push_back(rig.machine.InterruptCount());
      }
    }
    rig.player.clock.Interrupt(rig.player.speed);
  }

  void Start(uint16_t entry, uint16_t follow = 1) {
    player.song = &song.header();
    player.patternBlocks = song.Blocks();
    player.Start({.startPosition = entry, .follow = follow, .portAddress = kPort});
  }
  void Fire(int interrupts) {
    for (int i = 0; i < interrupts; ++i) machine.FireTimerInterrupt();
  }

  // The clock and transport messages (status F1..FF) in order, in hexadecimal, with "n" for
  // a run of channel messages between them (the row's notes, a stop's note-offs) and without
  // the clocks (F8), which the timing tests count.
  std::string Transport() const {
    std::string text;
    bool channel = false;
    for (const Recorded& message : sink.messages) {
      uint8_t status = message.bytes[0];
      if (status < 0xF0) {
        if (!channel) text += "n ";
        channel = true;
        continue;
      }
      channel = false;
      if (status == 0xF0 || status == 0xF8) continue;
      for (uint8_t byte : message.bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", byte);
        text += hex;
      }
      text += ' ';
    }
    return text;
  }

  std::vector<int64_t> ClockTimes() const {
    std::vector<int64_t> times;
    for (const Recorded& message : sink.messages) {
      if (message.bytes[0] == 0xF8) times.push_back(message.timeNs);
    }
    return times;
  }

  pc::Machine machine;
  RecordingSink sink;
  pc::MidiRouter router;
  pc::Mpu401 mpu;
  Player player;
  testing::ScriptedSong song;
  GoingBack goingBack = GoingBack::Play;
  std::vector<uint64_t> rowInterrupts;
};

// The ideal time of a point `sixths` sixths of an interrupt after the timer was programmed,
// as an exact fraction: sixths * 32768 / (6 * 1193182) s. True when `timeNs` is within `ns`.
bool Within(int64_t timeNs, int64_t sixths, int64_t ns) {
  const __int128 denominator = __int128(6) * pc::kTimerClockHz;
  const __int128 ideal = __int128(sixths) * kFastDivisor * 1'000'000'000;
  __int128 error = __int128(timeNs) * denominator - ideal;
  if (error < 0) error = -error;
  return error <= __int128(ns) * denominator;
}

// Pattern 0 plays speeds 1 to 15 and over again, one a row, a note in every row; the order
// list loops it, so the run lasts as long as the test fires interrupts.
void SpeedLadder(testing::ScriptedSong& song) {
  song.AddPatterns(1);
  for (int row = 0; row < song::kRows; ++row) {
    const int speed = 1 + row % 15;
    song.SetCell(0, 0, row, Cell{.effect = uint8_t(speed << 4), .note = kKey});
  }
  song.Order({0, kOrderGoTo});
  song.Transpose(1, 0);
}

TEST(MidiClock, SixClocksEveryRowAtEverySpeedEvenlySpreadWithoutDrift) {
  ClockRig rig;
  auto& song = rig.song;
  auto& rowInterrupts = rig.rowInterrupts;
  SpeedLadder(song);
  rig.Start(0);
  // Ten minutes of song: about 21850 interrupts and 2730 rows.
  const int interrupts = int(600LL * pc::kTimerClockHz / kFastDivisor);
  rig.Fire(interrupts);
  ASSERT_GT(rowInterrupts.size(), 2000u);

  // The ideal clocks, from the rows' own interrupts: a row of speed s starting at interrupt n
  // has its clocks at n + j*s/6 interrupts, j = 0..5.
  std::vector<int64_t> idealSixths;
  for (size_t r = 0; r + 1 < rowInterrupts.size(); ++r) {
    const int64_t speed = int64_t(rowInterrupts[r + 1] - rowInterrupts[r]);
    ASSERT_EQ(speed, 1 + int64_t(r % 64) % 15) << "row " << r;
    for (int j = 0; j < 6; ++j) idealSixths.push_back(6 * int64_t(rowInterrupts[r]) + j * speed);
  }
  const std::vector<int64_t> times = rig.ClockTimes();
  ASSERT_GE(times.size(), idealSixths.size());
  // Nothing before the first row: the clock was switched on with the start.
  for (size_t k = 0; k < idealSixths.size(); ++k) {
    // The deadline is truncated to the nanosecond and the offset rounded: 2 ns at most, the
    // same at the tenth minute as at the first.
    ASSERT_TRUE(Within(times[k], idealSixths[k], 2))
        << "clock " << k << " at " << times[k] << " ns, ideal sixth " << idealSixths[k];
  }
  // Every clock in time order, so that a sink placing them by time keeps them in order.
  for (size_t k = 1; k < times.size(); ++k) ASSERT_GT(times[k], times[k - 1]);
}

// While the timer follows an outside clock its interrupts last what the clock says: the clocks
// between them are placed by that period, not the programmed one (at speed 4, on the
// interrupt and two thirds of the followed period on, and so on).
TEST(MidiClock, AFollowedPeriodSpacesTheClocksBetweenInterrupts) {
  ClockRig rig;
  rig.song.AddPatterns(1);
  rig.song.SetCell(0, 0, 0, Cell{.effect = 0x40, .note = kKey});  // speed 4
  rig.song.Order({0, kOrderGoTo});
  rig.Start(0);
  constexpr int64_t kFollowedNs = 30'000'000;
  rig.player.clock.followedInterruptNs = kFollowedNs;
  rig.Fire(4);
  const std::vector<int64_t> times = rig.ClockTimes();
  ASSERT_EQ(times.size(), 6u);
  const auto deadline = [](int64_t n) {
    return int64_t(__int128(n) * kFastDivisor * 1'000'000'000 / pc::kTimerClockHz);
  };
  // Sixths 0 and 4 of interrupt 1, 2 of interrupt 2, 0 and 4 of interrupt 3, 2 of interrupt 4.
  const int64_t expected[] = {
      deadline(1), deadline(1) + 4 * kFollowedNs / 6, deadline(2) + 2 * kFollowedNs / 6,
      deadline(3), deadline(3) + 4 * kFollowedNs / 6, deadline(4) + 2 * kFollowedNs / 6};
  for (size_t k = 0; k < times.size(); ++k) EXPECT_EQ(times[k], expected[k]) << k;
}

TEST(MidiClock, ClocksRunOnWhileStoppedAtTheLastSpeed) {
  ClockRig rig;
  rig.song.AddPatterns(1);
  rig.song.SetCell(0, 0, 0, Cell{.effect = 0x40, .note = kKey});  // speed 4
  rig.song.Order({0, kOrderStop});
  rig.Start(0);
  rig.Fire(64 * 4 + 1);  // the whole pattern and the Stop entry's tick
  ASSERT_FALSE(rig.player.Playing());
  // The row's notes, the modulation the next tick sends, the Stop entry's stop.
  EXPECT_EQ(rig.Transport(), "FA n n FC n ");
  const size_t before = rig.ClockTimes().size();
  EXPECT_EQ(before, 64u * 6 + 2);  // the Stop entry's tick carries two more, stopped
  const int stopped = 40;
  rig.Fire(stopped);
  const std::vector<int64_t> times = rig.ClockTimes();
  // Speed 4: a clock every two thirds of an interrupt, on the same grid as before the stop.
  ASSERT_EQ(times.size(), before + stopped * 6 / 4);
  const int64_t first = 6 * int64_t(rig.rowInterrupts[0]);
  for (size_t k = 0; k < times.size(); ++k) {
    ASSERT_TRUE(Within(times[k], first + int64_t(k) * 4, 2)) << "clock " << k;
  }
}

// Six patterns at speed 1, a note in row 0 of each; pattern 1 ends at row 10 by End Pattern.
void TransportSong(testing::ScriptedSong& song, std::initializer_list<uint8_t> order) {
  song.AddPatterns(6);
  for (int p = 0; p < 6; ++p) song.SetCell(p, 0, 0, Cell{.effect = 0x10, .note = kKey});
  song.SetCell(1, 5, 10, Cell{.effect = 0x0F});
  song.Order(order);
  for (int entry = 0; entry < int(order.size()); ++entry) song.Transpose(entry, 0);
}

struct TransportCase {
  const char* name;
  std::initializer_list<uint8_t> order;
  void (*run)(ClockRig& rig);
  const char* sent;  // what ClockRig::Transport tells
};

const TransportCase kTransportCases[] = {
    {"entry 0: Start before the first row, Stop before the note-offs",
     {0, 1, kOrderStop},
     [](ClockRig& rig) {
       rig.Start(0);
       rig.Fire(3);
       rig.player.Stop();
     },
     "FA n FC n "},
    {"entry 3 after a Go-to loop: the rows of entries 0 and 1 (64 + 10), the Go-to none",
     {0, 1, kOrderGoTo, 2, kOrderStop},
     [](ClockRig& rig) {
       rig.Start(3);
       rig.Fire(2);
       rig.player.Stop();
     },
     "F24A00 FB n FC n "},
    {"a pattern played alone (--pattern 5, the pattern editor's play key): row 0",
     {0},
     [](ClockRig& rig) {
       rig.song.header().orderEntry(song::kPatternPlaySlot) = 5;
       rig.song.header().orderTranspose(song::kPatternPlaySlot) = 0;
       rig.Start(song::kPatternPlaySlot, 0);
       rig.Fire(70);  // round to its row 0 again: a pattern alone counts on
       rig.player.Stop();
       rig.player.Resume();
       rig.Fire(1);
     },
     "F20000 FB n n FC n F24600 FB "},
    {"F2 after a stop: where the next row stands",
     {0, 1, kOrderStop},
     [](ClockRig& rig) {
       rig.Start(0);
       rig.Fire(10);
       rig.player.Stop();
       rig.player.Resume();
       rig.Fire(1);
     },
     "FA n FC n F20A00 FB "},
    {"F2 after two rounds of a Go-to loop: the loops counted (133 = 0x85)",
     {0, kOrderGoTo},
     [](ClockRig& rig) {
       rig.Start(0);
       rig.Fire(64 * 2 + 5);
       rig.player.Stop();
       rig.player.Resume();
       rig.Fire(1);
     },
     "FA n n n FC n F20501 FB "},
    {"a stop at a Go-to, then F2: Stop from the tick, the row after the loop",
     {0, kOrderGoTo},
     [](ClockRig& rig) {
       rig.goingBack = GoingBack::Stop;
       rig.Start(0);
       rig.Fire(65);
       EXPECT_FALSE(rig.player.Playing());
       rig.goingBack = GoingBack::Play;
       rig.player.Resume();
       rig.Fire(1);
     },
     "FA n FC n F24000 FB n "},
    {"a stop while stopped: nothing",
     {0, kOrderStop},
     [](ClockRig& rig) {
       rig.player.Stop();
       rig.Start(0);
       rig.player.Stop();  // before the first row: nothing had started
     },
     "n n "},
    {"switched on while playing: where the music is, then Continue, with the next row",
     {0, 1, kOrderStop},
     [](ClockRig& rig) {
       rig.player.clock.on = false;
       rig.Start(0);
       rig.Fire(3);
       rig.player.clock.Switch(true, rig.player.Playing());
       rig.Fire(1);
       rig.player.Stop();
     },
     "n F20300 FB FC n "},
    {"switched off while playing: Stop at once, then nothing more",
     {0, 1, kOrderStop},
     [](ClockRig& rig) {
       rig.Start(0);
       rig.Fire(3);
       rig.player.clock.Switch(false, rig.player.Playing());
       rig.Fire(3);
       rig.player.Stop();
       rig.player.clock.on = true;  // so that the table's check of no clocks at all is left out
     },
     "FA n FC n "},
    {"the clock off: nothing but the player's own messages",
     {0, kOrderGoTo},
     [](ClockRig& rig) {
       rig.player.clock.on = false;
       rig.Start(0);
       rig.Fire(70);
       rig.player.Stop();
       rig.player.Resume();
       rig.Fire(5);
     },
     "n "},  // no clock breaks the run of channel messages
};

TEST(MidiClock, TransportForEachWayOfStartingAndStopping) {
  for (const TransportCase& c : kTransportCases) {
    SCOPED_TRACE(c.name);
    ClockRig rig;
    TransportSong(rig.song, c.order);
    c.run(rig);
    EXPECT_EQ(rig.Transport(), c.sent);
    if (!rig.player.clock.on) EXPECT_TRUE(rig.ClockTimes().empty());
  }
}

TEST(MidiClock, StopFromTheMainFlowIsPromptLikeItsNoteOffs) {
  ClockRig rig;
  TransportSong(rig.song, {0, kOrderStop});
  rig.Start(0);
  rig.Fire(2);
  rig.player.Stop();
  size_t stop = 0;
  while (rig.sink.messages[stop].bytes[0] != 0xFC) ++stop;
  EXPECT_TRUE(rig.sink.messages[stop].prompt);
  EXPECT_TRUE(rig.sink.messages[stop + 1].prompt);  // the first note-off, right behind it
  // The clocks of the interrupt keep the tick grid.
  EXPECT_FALSE(rig.sink.messages[stop - 1].prompt);
}

}  // namespace
}  // namespace player
