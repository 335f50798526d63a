// The output switched while the program runs, through the machine's port chooser: the MIDI of
// the MPU-401 interface moves from one JACK client to another, whole messages only, and the
// list marks the port in use. The input the same: the machine reads the new port at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "pc/machine.h"
#include "pc/sound/jack_midi_sink.h"
#include "pc/sound/sound_system.h"
#include "tests/support/jack_test_server.h"

namespace pc {
namespace {

void EnterUart(Machine& machine) {
  machine.ports.Out(0x331, 0xFF);
  machine.ports.In(0x330);
  machine.ports.Out(0x331, 0x3F);
  machine.ports.In(0x330);
}

void WriteNoteOn(Machine& machine, uint8_t key) {
  for (uint8_t byte : {uint8_t(0x90), key, uint8_t(100)}) machine.ports.Out(0x330, byte);
}

std::string InUse(MidiPortChooser& chooser, bool output) {
  std::string names;
  for (const MidiPortEntry& port : chooser.ListPorts())
    if (port.output == output && port.inUse) names += port.setting + ";";
  return names;
}

TEST(PortSwitch, TheChosenOutputTakesTheMidiFromTheNextMessageOn) {
  if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  testsupport::JackTestServer server;
  std::string error;
  ASSERT_TRUE(server.Start("nwswitch" + std::to_string(getpid()), 256, error)) << error;
  testsupport::JackReceiver first, second;
  ASSERT_TRUE(first.OpenWithin("first", 10)) << "jackd did not come up";
  ASSERT_TRUE(second.OpenWithin("second", 10));

  Machine machine;
  SoundOptions options;
  options.midiOut = "jack:first:in";
  // An input of our own, which must not be offered as a destination (it would take back in
  // what we send); with no source named it is left unconnected.
  options.midiIn = "jack";
  options.audio = false;
  auto sound = CreateSoundSystem(machine, options);
  ASSERT_EQ(sound->Problem(), "");
  MidiPortChooser* chooser = sound->Ports();
  ASSERT_NE(chooser, nullptr);
  EnterUart(machine);
  EXPECT_EQ(InUse(*chooser, true), "jack:first:in;");
  // The receivers' clients have no MIDI outputs, and our own ports are offered neither way.
  for (const MidiPortEntry& port : chooser->ListPorts()) {
    EXPECT_TRUE(port.output) << port.name;
    EXPECT_EQ(port.name.find("notewright"), std::string::npos) << port.name;
  }

  WriteNoteOn(machine, 60);
  ASSERT_TRUE(first.WaitForNoteOn(5));
  // Half a message written before the switch is not finished on the new output.
  machine.ports.Out(0x330, 0x90);
  machine.ports.Out(0x330, 61);
  machine.EnterMainFlow();
  EXPECT_EQ(chooser->SwitchOutput("jack:second:in"), "");
  EXPECT_TRUE(machine.MainFlowHoldsLock());
  machine.ports.Out(0x330, 100);
  WriteNoteOn(machine, 62);
  machine.LeaveMainFlow();
  ASSERT_TRUE(second.WaitForNoteOn(5));
  ASSERT_TRUE(second.WaitCycles(4));
  ASSERT_EQ(second.NoteOns().size(), 1u);
  EXPECT_EQ(second.NoteOns()[0].bytes[1], 62);
  EXPECT_EQ(first.NoteOns().size(), 1u);
  EXPECT_EQ(InUse(*chooser, true), "jack:second:in;");

  // An output that cannot be had leaves the one in use.
  machine.EnterMainFlow();
  EXPECT_NE(chooser->SwitchOutput("alsa:no such port anywhere"), "");
  // A JACK client of ours opens, but no port of that name takes its MIDI: refused all the same.
  EXPECT_NE(chooser->SwitchOutput("jack:no such client:in"), "");
  EXPECT_EQ(chooser->SwitchOutput("nonsense"),
            "NOTEWRIGHT_MIDI_OUT=\"nonsense\" is not understood (use synth, alsa, alsa:PORT, "
            "jack, jack:PORT or none); MIDI goes nowhere.");
  WriteNoteOn(machine, 64);
  machine.LeaveMainFlow();
  ASSERT_TRUE(second.WaitCycles(8));
  ASSERT_EQ(second.NoteOns().size(), 2u);
  EXPECT_EQ(second.NoteOns()[1].bytes[1], 64);
  EXPECT_EQ(InUse(*chooser, true), "jack:second:in;");
}

// Two keyboards (clients of their own with an output port each, which JACK names "notewright"
// and "notewright-01"); the input reads the one chosen, from the switch on.
TEST(PortSwitch, TheChosenInputIsReadAtOnce) {
  if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  testsupport::JackTestServer server;
  std::string error;
  ASSERT_TRUE(server.Start("nwinswitch" + std::to_string(getpid()), 256, error)) << error;
  testsupport::JackReceiver probe;
  ASSERT_TRUE(probe.OpenWithin("probe", 10)) << "jackd did not come up";
  probe.Close();
  std::string problem;
  auto first = JackMidiSink::Open("", 0, problem);
  auto second = JackMidiSink::Open("", 0, problem);
  ASSERT_TRUE(first && second) << problem;
  const std::string firstPort = first->ClientName() + ":midi_out";
  const std::string secondPort = second->ClientName() + ":midi_out";
  ASSERT_NE(firstPort, secondPort);

  Machine machine;
  SoundOptions options;
  options.midiIn = "jack:" + firstPort;
  options.audio = false;
  auto sound = CreateSoundSystem(machine, options);
  ASSERT_EQ(sound->Problem(), "");
  MidiPortChooser* chooser = sound->Ports();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(InUse(*chooser, false), "jack:" + firstPort + ";");
  // The key of the next message the machine's input hears within a second, or -1.
  auto heard = [&machine]() -> int {
    MidiInEvent event;
    for (int i = 0; i < 500; ++i) {
      if (machine.midiIn.Pop(event)) return event.bytes[1];
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
  };
  MidiMessage note;
  note.prompt = true;
  note.length = 3;
  note.bytes = {0x90, 60, 100};
  first->Send(note);
  EXPECT_EQ(heard(), 60);

  machine.EnterMainFlow();
  EXPECT_TRUE(chooser->SwitchInput("jack:" + secondPort));
  EXPECT_TRUE(machine.MainFlowHoldsLock());
  machine.LeaveMainFlow();
  note.bytes[1] = 61;
  first->Send(note);
  EXPECT_EQ(heard(), -1);  // the old keyboard is not read any more
  note.bytes[1] = 62;
  second->Send(note);
  EXPECT_EQ(heard(), 62);
  EXPECT_EQ(InUse(*chooser, false), "jack:" + secondPort + ";");

  // One that cannot be had leaves the one in use.
  machine.EnterMainFlow();
  EXPECT_FALSE(chooser->SwitchInput("jack:no such keyboard"));
  EXPECT_FALSE(chooser->SwitchInput("keyboard"));
  machine.LeaveMainFlow();
  note.bytes[1] = 64;
  second->Send(note);
  EXPECT_EQ(heard(), 64);
  EXPECT_EQ(InUse(*chooser, false), "jack:" + secondPort + ";");
  first->Silence();
  second->Silence();
}

// Deterministic runs play into nowhere; switching between the synthesizer's name and itself is
// still a switch that answers.
TEST(PortSwitch, TheSynthesizerOfADeterministicRunIsAlwaysThere) {
  Machine machine;
  SoundOptions options;
  options.audio = false;
  auto sound = CreateSoundSystem(machine, options);
  ASSERT_NE(sound->Ports(), nullptr);
  machine.EnterMainFlow();
  EXPECT_EQ(sound->Ports()->SwitchOutput("synth"), "");
  EXPECT_EQ(sound->Ports()->SwitchOutput("none"), "none is no output to switch to.");
  machine.LeaveMainFlow();
  SoundOptions none = options;
  none.midiOut = "none";
  Machine silent;
  EXPECT_EQ(CreateSoundSystem(silent, none)->Ports(), nullptr);
}

}  // namespace
}  // namespace pc
