// A MIDI keyboard on JACK plays thru while a busy song plays to a JACK synthesizer, with the
// timer interrupt on its own thread and the keyboard's messages handled by the main flow as
// they come: every message reaches the synthesizer whole, the keyboard's among the player's,
// and no note is left sounding.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "editor/editor.h"
#include "editor/pattern/midi_keyboard.h"
#include "editor/playback.h"
#include "pc/midi_input.h"
#include "tests/support/within.h"
#include "tests/timing/jack_editor_rig.h"
#include "ui/tests/test_support.h"

namespace timing {
namespace {

using Receiver = testsupport::JackReceiver;

// What the thru passes on of a message, by kind: 0 nothing, 1 a note on, 2 a note off, 3 the
// sustain pedal, 4 modulation, 5 pitch bend.
constexpr int kKinds = 6;
int ThruKind(uint8_t status, uint8_t first, uint8_t second) {
  const uint8_t kind = status & 0xF0;
  if (kind == 0x90 && second != 0) return 1;
  if (kind == 0x80 || kind == 0x90) return 2;
  if (kind == 0xB0 && first == 64) return 3;
  if (kind == 0xB0 && first == 1) return 4;
  return kind == 0xE0 ? 5 : 0;
}

TEST(JackThru, AKeyboardsMessagesReachTheSynthesizerWholeBesideABusySong) {
  if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  testsupport::JackTestServer server;
  std::string error;
  ASSERT_TRUE(server.Start("nwthru" + std::to_string(getpid()), 256, error)) << error;
  Receiver synth(1 << 17);
  ASSERT_TRUE(synth.OpenWithin("synth", 10)) << "jackd did not come up";
  testsupport::JackSender keys;
  ASSERT_TRUE(keys.Open("keys"));

  RealTimeJackSession jack("jack:synth:in", "jack:keys:out");
  pc::Machine& machine = jack.machine;
  ui::test::ScriptedFrontend frontend;
  machine.SetFrontend(&frontend);
  ASSERT_TRUE(testsupport::Within(10, [&] { return keys.ConnectedTo("notewright-01:midi_in"); }))
      << "the editor did not find the keyboard";
  // Of each kind, the messages the keyboard sent that the thru passes on.
  std::array<int, kKinds> sent{};
  {
    editor::Editor editor(machine);
    ASSERT_TRUE(StartEditorWithRowSong(editor));
    // Sixteen tracks of notes on every row.
    editor.edits.BeginAction(editor::EditAction::Note);
    for (int track = 1; track < 16; ++track)
      for (int row = 0; row < 64; ++row)
        editor.edits.SetNote(0, track, row, uint8_t(1 + (track * 7 + row * 5) % 96));
    editor.edits.EndAction();
    machine.StartTimerThread();
    editor::StartPlayback(editor, 0, 1);

    // What the main flow does with the input while it waits for a key.
    auto handle = [&] {
      pc::MidiInEvent event;
      while (machine.midiIn.Pop(event)) editor::HandleMidiInput(editor, event);
    };
    std::mt19937 random(29);
    auto send = [&](const std::vector<uint8_t>& message) {
      // The sender's ring holds 256 messages: while it is full, the cycles empty it.
      while (!keys.Send({message[0], message[1], message.size() > 2 ? message[2] : uint8_t(0)})) {
        machine.WithLockReleased([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        handle();
      }
      ++sent[size_t(ThruKind(message[0], message[1], message.size() > 2 ? message[2] : 0))];
    };
    for (int i = 0; i < 10000; ++i) {
      const uint8_t status = uint8_t(0x80 + random() % 0x70);
      std::vector<uint8_t> message{status, uint8_t(random() % 128)};
      if (pc::ChannelMessageLength(status) == 3) message.push_back(uint8_t(random() % 128));
      send(message);
      if (i % 40 == 0) {
        machine.WithLockReleased([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
        handle();
      }
    }
    for (int key = 0; key < 128; ++key) send({0x80, uint8_t(key), 0});
    // The last messages come through and are handled.
    for (int i = 0; i < 100; ++i) {
      machine.WithLockReleased([] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
      handle();
    }
    editor.player.Stop();
    machine.WithLockReleased([&] { ASSERT_TRUE(synth.WaitCycles(16)); });
    EXPECT_TRUE(editor.player.trace.channels[0].sentProgram != 0xFF) << "the song did not play";
    EXPECT_EQ(machine.midiIn.Dropped(), 0u);
    editor.timer.TimerRemove();
  }

  ASSERT_LT(synth.Count(), 1 << 17) << "more came than the receiver keeps";
  std::array<int, kKinds> received{};
  for (int i = 0; i < synth.Count(); ++i) {
    const Receiver::Event& event = synth.At(i);
    const uint8_t status = event.bytes[0];
    ASSERT_GE(status, 0x80) << "message " << i << " starts with a data byte";
    if (status == 0xF0) continue;  // the effect types' system exclusive
    ASSERT_EQ(event.length, pc::ChannelMessageLength(status)) << "message " << i;
    for (int b = 1; b < event.length; ++b) ASSERT_LT(event.bytes[size_t(b)], 0x80) << i;
    ++received[size_t(ThruKind(status, event.bytes[1], event.bytes[2]))];
  }
  // The player's own messages come on top of the keyboard's. (A note off goes on only for a
  // note the thru started: what is left sounding tells of those.)
  for (int kind : {1, 3, 4, 5})
    EXPECT_GE(received[size_t(kind)], sent[size_t(kind)])
        << "of kind " << kind << " some were lost";
  EXPECT_TRUE(Sounding(synth).empty()) << "a note was left sounding";
  machine.SetFrontend(nullptr);
  jack.session.Stop();
}

}  // namespace
}  // namespace timing
