// A JACK destination that goes away while the music plays: the sink says so once, plays on
// into nowhere, and takes the port of that name again when it comes back. A JACK source the
// same: the input says so once and reads the port of that name again when it comes back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "pc/host_notices.h"
#include "pc/machine.h"
#include "pc/sound/jack_midi_sink.h"
#include "pc/sound/jack_midi_source.h"
#include "tests/support/jack_test_server.h"
#include "tests/support/within.h"

namespace pc {
namespace {

using testsupport::Within;

MidiMessage NoteOn(uint8_t key) {
  MidiMessage message;
  message.prompt = true;  // out in the next cycle, whatever the machine's clock says
  message.length = 3;
  message.bytes[0] = 0x90;
  message.bytes[1] = key;
  message.bytes[2] = 100;
  return message;
}

TEST(JackReconnect, AGonePortIsSaidOnceAndTakenAgainWhenItComesBack) {
  if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  testsupport::JackTestServer server;
  std::string error;
  ASSERT_TRUE(server.Start("nwback" + std::to_string(getpid()), 256, error)) << error;
  testsupport::JackReceiver receiver;
  ASSERT_TRUE(receiver.OpenWithin("keys", 10)) << "jackd did not come up";

  HostNotices notices;
  std::string problem;
  auto sink = JackMidiSink::Open("keys:in", 0, problem, &notices);
  ASSERT_TRUE(sink) << problem;
  ASSERT_EQ(sink->ConnectedTo(), "keys:in");
  sink->Send(NoteOn(60));
  ASSERT_TRUE(receiver.WaitFor(1));

  // The receiving client ends, as a synthesizer that was quit or a device unplugged.
  receiver.Close();
  HostNotice heard = HostNotice::None;
  ASSERT_TRUE(Within(5, [&] { return (heard = notices.Take()) != HostNotice::None; }));
  EXPECT_EQ(heard, HostNotice::MidiOutGone);
  EXPECT_EQ(sink->ConnectedTo(), "");
  // The music goes on into nowhere, and nothing more is said about it.
  for (uint8_t key = 61; key < 64; ++key) sink->Send(NoteOn(key));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(notices.Take(), HostNotice::None);

  // A client of that name comes back: the port is taken again and the MIDI reaches it.
  ASSERT_TRUE(receiver.OpenWithin("keys", 10));
  ASSERT_TRUE(Within(5, [&] { return sink->ConnectedTo() == "keys:in"; }));
  EXPECT_EQ(notices.Take(), HostNotice::MidiOutBack);
  receiver.Reset();
  sink->Send(NoteOn(64));
  ASSERT_TRUE(receiver.WaitFor(1));
  EXPECT_EQ(receiver.At(0).bytes[1], 64);
  sink->Silence();
}

// The keyboard is a client of its own with an output port (a sink of ours, which JACK names
// "notewright"; the input is then "notewright-01"). It ends and comes back under the same name.
TEST(JackReconnect, AGoneSourceIsSaidOnceAndReadAgainWhenItComesBack) {
  if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  testsupport::JackTestServer server;
  std::string error;
  ASSERT_TRUE(server.Start("nwinback" + std::to_string(getpid()), 256, error)) << error;
  testsupport::JackReceiver probe;
  ASSERT_TRUE(probe.OpenWithin("probe", 10)) << "jackd did not come up";
  probe.Close();

  std::string problem;
  auto keyboard = JackMidiSink::Open("", 0, problem);
  ASSERT_TRUE(keyboard) << problem;
  HostNotices notices;
  MidiInQueue queue;
  auto input = JackMidiSource::Open("notewright:midi_out", MonotonicNs(), queue, problem, &notices);
  ASSERT_TRUE(input) << problem;
  ASSERT_EQ(problem, "");
  ASSERT_EQ(input->ConnectedTo(), "notewright:midi_out");
  auto arrives = [&](uint8_t key) {
    MidiInEvent event;
    return Within(5, [&] { return queue.Pop(event); }) && event.bytes[1] == key;
  };
  keyboard->Send(NoteOn(60));
  ASSERT_TRUE(arrives(60));

  keyboard->Silence();
  keyboard.reset();
  HostNotice heard = HostNotice::None;
  ASSERT_TRUE(Within(5, [&] { return (heard = notices.Take()) != HostNotice::None; }));
  EXPECT_EQ(heard, HostNotice::MidiInGone);
  EXPECT_EQ(input->ConnectedTo(), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(notices.Take(), HostNotice::None);  // said once

  keyboard = JackMidiSink::Open("", 0, problem);
  ASSERT_TRUE(keyboard) << problem;
  ASSERT_TRUE(Within(5, [&] { return input->ConnectedTo() == "notewright:midi_out"; }));
  EXPECT_EQ(notices.Take(), HostNotice::MidiInBack);
  keyboard->Send(NoteOn(62));
  ASSERT_TRUE(arrives(62));
  keyboard->Silence();
}

}  // namespace
}  // namespace pc
