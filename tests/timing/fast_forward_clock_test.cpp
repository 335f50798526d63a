// The MIDI clock while Alt fast-forwards the music: every row lasts two interrupts instead of
// its speed, and its six clocks are spread over those two, a third of an interrupt apart, so a
// receiver's tempo follows the rows.
#include <gtest/gtest.h>

#include <vector>

#include "pc/keyboard.h"
#include "pc/midi_router.h"
#include "pc/mpu401.h"
#include "playback_rig.h"

namespace timing {
namespace {

struct Recorder : pc::MidiSink {
  void Send(const pc::MidiMessage& message) override { messages.push_back(message); }
  std::vector<pc::MidiMessage> messages;
};

TEST(FastForwardClock, SixClocksOverEachShortenedRow) {
  pc::Machine machine;
  RowSong song;
  song.speed = 6;
  song.rows = 12;
  PlaybackRig rig(machine, song);
  Recorder recorder;
  pc::MidiRouter router(machine, machine.midiLog, &recorder);
  pc::Mpu401 mpu(kMpuBase, router);
  machine.ports.Map(kMpuBase, 2, mpu);
  ASSERT_TRUE(rig.Install());
  rig.player.clock.on = true;
  machine.memory.Write8(pc::kShiftFlagsAddress, pc::kAlt);
  rig.Start();
  for (int n = 0; rig.player.Playing() && n < 200; ++n) machine.FireTimerInterrupt();
  ASSERT_FALSE(rig.player.Playing());

  std::vector<int64_t> notes, clocks;
  for (const pc::MidiMessage& message : recorder.messages) {
    if ((message.bytes[0] & 0xF0) == 0x90 && message.bytes[2] != 0) notes.push_back(message.timeNs);
    if (message.bytes[0] == 0xF8) clocks.push_back(message.timeNs);
  }
  ASSERT_EQ(notes.size(), size_t(song.rows));
  for (size_t row = 0; row + 1 < notes.size(); ++row) {
    // Two interrupts a row: the next note two interrupts on, the row's clocks between.
    const int64_t length = notes[row + 1] - notes[row];
    EXPECT_NEAR(double(length), 2.0 * PlaybackRig::InterruptNs(1), 2.0) << "row " << row;
    int inRow = 0;
    for (int64_t clock : clocks) {
      if (clock < notes[row] || clock >= notes[row + 1]) continue;
      EXPECT_NEAR(double(clock - notes[row]), double(inRow) * double(length) / 6, 2.0)
          << "row " << row << " clock " << inRow;
      ++inRow;
    }
    EXPECT_EQ(inRow, 6) << "row " << row;
  }
  machine.ports.Unmap(mpu);
}

}  // namespace
}  // namespace timing
