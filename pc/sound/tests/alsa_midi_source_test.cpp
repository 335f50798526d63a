// The ALSA MIDI input through RtMidi. It needs the kernel's sequencer (/dev/snd/seq); where there
// is none the test says so and skips: nothing here stands in for it.
#include "pc/sound/alsa_midi_source.h"

#include <RtMidi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/sound/alsa_midi_sink.h"

namespace pc {
namespace {

TEST(AlsaMidiSource, AnotherPortsNotesArriveWithTheirTimes) {
  if (std::string reason; !AlsaMidiSink::SequencerAnswers(reason))
    GTEST_SKIP() << "no ALSA sequencer on this machine (" << reason << ")";
  MidiInQueue queue;
  const int64_t startNs = MonotonicNs();
  std::string problem;
  auto input = AlsaMidiSource::Open("", startNs, queue, problem);
  ASSERT_TRUE(input) << problem;
  RtMidiOut keyboard(RtMidi::LINUX_ALSA, "keyboard");
  int port = -1;
  for (unsigned i = 0; i < keyboard.getPortCount(); ++i)
    if (keyboard.getPortName(i).find("notewright") != std::string::npos) port = int(i);
  ASSERT_GE(port, 0) << "the input's own port is not listed";
  keyboard.openPort(unsigned(port));
  const int64_t sentNs = MonotonicNs() - startNs;
  std::vector<unsigned char> clock{0xF8}, note{0x90, 0x3C, 0x40};
  keyboard.sendMessage(&clock);
  keyboard.sendMessage(&note);
  MidiInEvent event;
  for (int i = 0; i < 500 && !queue.Pop(event); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(event.length, 3);
  EXPECT_EQ(event.bytes, (std::array<uint8_t, 3>{0x90, 0x3C, 0x40}));
  EXPECT_GE(event.timeNs, sentNs);
  EXPECT_LE(event.timeNs, MonotonicNs() - startNs);
  EXPECT_FALSE(queue.Pending());  // the clock byte stopped at the source
}

}  // namespace
}  // namespace pc
