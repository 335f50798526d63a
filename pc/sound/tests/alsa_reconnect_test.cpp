// ALSA ports that go away and come back: the output and the input say so once and take a port
// of that name again. The reconnection needs the kernel's sequencer (/dev/snd/seq); where there
// is none the tests say so and skip: nothing here stands in for it. The reading of a port's
// name runs everywhere.
#include <RtMidi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/sound/alsa_midi_sink.h"
#include "pc/sound/alsa_midi_source.h"
#include "pc/sound/alsa_port_watch.h"
#include "tests/support/within.h"

namespace pc {
namespace {

using testsupport::Within;

// A port's name ends in its address; a device plugged in again keeps the name before it.
TEST(AlsaPortWatch, ThePortsAddressIsReadFromTheEndOfItsName) {
  struct Case {
    const char* name;
    bool found;
    int client, port;
    const char* withoutAddress;
  };
  const Case cases[] = {
      {"Midi Through:Midi Through Port-0 14:0", true, 14, 0, "Midi Through:Midi Through Port-0"},
      {"Keystation:Keystation MIDI 1 128:12", true, 128, 12, "Keystation:Keystation MIDI 1"},
      {"FLUID", false, 0, 0, "FLUID"},
      {"Client:Port x:0", false, 0, 0, "Client:Port x:0"},
      {"Client:Port 20:", false, 0, 0, "Client:Port 20:"},
      {"Client:Port 20:0 extra", false, 0, 0, "Client:Port 20:0 extra"},
  };
  for (const Case& c : cases) {
    int client = 0, port = 0;
    EXPECT_EQ(AlsaPortWatch::AddressOf(c.name, client, port), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(client, c.client) << c.name;
      EXPECT_EQ(port, c.port) << c.name;
    }
    EXPECT_EQ(AlsaPortWatch::WithoutAddress(c.name), c.withoutAddress) << c.name;
  }
}

class AlsaReconnect : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string reason; !AlsaMidiSink::SequencerAnswers(reason))
      GTEST_SKIP() << "no ALSA sequencer on this machine (" << reason << ")";
  }
};

// A keyboard (a virtual port of its own) read by the input ends and comes back.
TEST_F(AlsaReconnect, AGoneSourceIsSaidOnceAndReadAgainWhenItComesBack) {
  auto keyboard = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "nwkeys");
  keyboard->openVirtualPort("keys");
  HostNotices notices;
  MidiInQueue queue;
  std::string problem;
  auto input = AlsaMidiSource::Open("nwkeys:keys", MonotonicNs(), queue, problem, &notices);
  ASSERT_TRUE(input) << problem;
  std::vector<unsigned char> note{0x90, 0x3C, 0x40};
  auto arrives = [&](uint8_t key) {
    MidiInEvent event;
    return Within(5, [&] { return queue.Pop(event); }) && event.bytes[1] == key;
  };
  keyboard->sendMessage(&note);
  ASSERT_TRUE(arrives(0x3C));

  keyboard.reset();
  HostNotice heard = HostNotice::None;
  ASSERT_TRUE(Within(5, [&] { return (heard = notices.Take()) != HostNotice::None; }));
  EXPECT_EQ(heard, HostNotice::MidiInGone);
  EXPECT_EQ(input->PortName(), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(notices.Take(), HostNotice::None);  // said once

  keyboard = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "nwkeys");
  keyboard->openVirtualPort("keys");
  ASSERT_TRUE(Within(5, [&] { return !input->PortName().empty(); }));
  EXPECT_EQ(notices.Take(), HostNotice::MidiInBack);
  note[1] = 0x3E;
  keyboard->sendMessage(&note);
  EXPECT_TRUE(arrives(0x3E));
}

// A synthesizer (a virtual port of its own) the output plays into ends and comes back.
TEST_F(AlsaReconnect, AGoneDestinationIsSaidOnceAndTakenAgainWhenItComesBack) {
  struct Heard {
    std::atomic<int> count{0};
    std::atomic<int> lastKey{-1};
  } heard;
  auto synth = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "nwsynth");
  auto listen = [&heard](RtMidiIn& in) {
    in.setCallback(
        [](double, std::vector<unsigned char>* message, void* data) {
          auto& h = *static_cast<Heard*>(data);
          if (message->size() == 3) h.lastKey = (*message)[1];
          ++h.count;
        },
        &heard);
    in.openVirtualPort("synth");
  };
  listen(*synth);
  HostNotices notices;
  std::string problem;
  auto sink = AlsaMidiSink::Open("nwsynth:synth", problem, &notices);
  ASSERT_TRUE(sink) << problem;
  MidiMessage note;
  note.length = 3;
  note.bytes = {0x90, 0x3C, 0x40};
  sink->Send(note);
  ASSERT_TRUE(Within(5, [&] { return heard.lastKey == 0x3C; }));

  synth.reset();
  HostNotice notice = HostNotice::None;
  ASSERT_TRUE(Within(5, [&] { return (notice = notices.Take()) != HostNotice::None; }));
  EXPECT_EQ(notice, HostNotice::MidiOutGone);
  sink->Send(note);  // into nowhere
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(notices.Take(), HostNotice::None);

  synth = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "nwsynth");
  listen(*synth);
  ASSERT_TRUE(Within(5, [&] { return !sink->PortName().empty(); }));
  EXPECT_EQ(notices.Take(), HostNotice::MidiOutBack);
  note.bytes[1] = 0x3E;
  sink->Send(note);
  EXPECT_TRUE(Within(5, [&] { return heard.lastKey == 0x3E; }));
  sink->Silence();
}

}  // namespace
}  // namespace pc
