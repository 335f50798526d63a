// The sound hardware as the program sees it on the port bus.
#include "pc/sound/sound_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "pc/machine.h"

namespace pc {
namespace {

constexpr uint16_t kMpuBases[] = {0x300, 0x310, 0x320, 0x330, 0x340,
                                  0x350, 0x360, 0x370, 0x380, 0x390};

// What the program's port driver does: reset, then enter UART mode, each answered with 0xFE.
bool Answers(Machine& machine, uint16_t base) {
  // Commands go to base + 1 and the acknowledgement is read at base. If the reset gets no 0xFE,
  // the UART command is not sent.
  machine.ports.Out(uint16_t(base + 1), 0xFF);
  if (machine.ports.In(base) != 0xFE) return false;
  machine.ports.Out(uint16_t(base + 1), 0x3F);
  return machine.ports.In(base) == 0xFE;
}

// Audio is off, so these tests need neither a sound device nor a SoundFont; a test that wants the
// synthesizer to load turns it on itself.
SoundOptions Deterministic(const char* midiOut, const char* blaster = "A220 P330") {
  SoundOptions options;
  options.midiOut = midiOut;
  options.blaster = blaster;
  options.audio = false;
  return options;
}

TEST(SoundSystem, EveryAddressAnswersAndItsBytesReachTheLog) {
  // Declared before the sound system here and below, so that it is destroyed after the devices
  // attached to its ports.
  Machine machine;
  machine.midiLog.Enable(true);
  auto sound = CreateSoundSystem(machine, Deterministic("synth"));
  EXPECT_EQ(sound->Problem(), "");
  for (uint16_t base : kMpuBases) {
    SCOPED_TRACE(base);
    ASSERT_TRUE(Answers(machine, base));
    // Empties the log, so that the count of three below covers just the note-on bytes.
    machine.midiLog.Take();
    for (uint8_t byte : {0x90, 0x3C, 0x64}) machine.ports.Out(base, byte);
    auto log = machine.midiLog.Take();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].value, 0x90);
    EXPECT_EQ(log[2].value, 0x64);
  }
  // Between the interfaces nothing answers: the program's probe of 0x335 must fail.
  EXPECT_EQ(machine.ports.In(0x335), 0xFF);
  // This would be the command port of a base at 0x3A0, one step past the last one, 0x390.
  EXPECT_EQ(machine.ports.In(0x3A1), 0xFF);
}

TEST(SoundSystem, NoneAndUnknownValuesLeaveEveryAddressSilent) {
  for (const char* midiOut : {"none", "fluid"}) {
    SCOPED_TRACE(midiOut);
    Machine machine;
    auto sound = CreateSoundSystem(machine, Deterministic(midiOut));
    for (uint16_t base : kMpuBases) EXPECT_FALSE(Answers(machine, base)) << base;
    // Both values silence the ports, but "none" is a valid choice and must leave no problem text,
    // while "fluid" must be quoted in it.
    bool unknown = std::string(midiOut) == "fluid";
    EXPECT_EQ(sound->Problem().find("\"fluid\"") != std::string::npos, unknown) << sound->Problem();
    if (!unknown) {
      EXPECT_EQ(sound->Problem(), "");
    }
  }
}

// An input that cannot open is said beside the output's words, and the output plays on; with no
// input asked for nothing is said.
TEST(SoundSystem, AMidiInputThatCannotOpenIsSaidAndTheOutputStillAnswers) {
  struct Case {
    const char* midiIn;
    const char* said;  // "" for nothing
  };
  const Case cases[] = {
      {"", ""},
      {"keyboard", "NOTEWRIGHT_MIDI_IN=\"keyboard\" is not understood"},
      {"jack:keys", "JACK MIDI input is unavailable: no JACK server is running."},
      {"alsa:keys", "ALSA MIDI input is unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.midiIn);
    Machine machine;
    SoundOptions options = Deterministic("synth");
    options.midiIn = c.midiIn;
    auto sound = CreateSoundSystem(machine, options);
    if (*c.said == 0) {
      EXPECT_EQ(sound->Problem(), "");
    } else {
      EXPECT_NE(sound->Problem().find(c.said), std::string::npos) << sound->Problem();
    }
    EXPECT_TRUE(Answers(machine, 0x330));
  }
}

// The "none" case shows that the mixer does not depend on a MIDI interface being there. Its
// BLASTER string has no A field, so the mixer is expected at the default 0x220.
TEST(SoundSystem, MixerSitsAtTheBlasterBaseInEveryMode) {
  struct Case {
    const char* midiOut;
    const char* blaster;
    uint16_t base;
  };
  for (const Case& c : {Case{"synth", "A240 P300", 0x240}, Case{"none", "P330 T6", 0x220},
                        Case{"synth", "A220 I5 D1 H5 P330 T6", 0x220}}) {
    SCOPED_TRACE(c.blaster);
    Machine machine;
    auto sound = CreateSoundSystem(machine, Deterministic(c.midiOut, c.blaster));
    // The mixer is reached through a pair of ports: the register's index goes to base + 4, then
    // its value is written or read at base + 5.
    machine.ports.Out(uint16_t(c.base + 4), 0x30);  // master left
    machine.ports.Out(uint16_t(c.base + 5), 0x98);
    machine.ports.Out(uint16_t(c.base + 4), 0x30);
    EXPECT_EQ(machine.ports.In(uint16_t(c.base + 5)), 0x98);
    // The base not in use must read 0xFF, which shows that the mixer moved with the setting and
    // does not answer at both addresses.
    uint16_t other = c.base == 0x220 ? 0x240 : 0x220;
    EXPECT_EQ(machine.ports.In(uint16_t(other + 5)), 0xFF);
  }
}

TEST(SoundSystem, DevicesLeaveTheBusWithTheSoundSystem) {
  Machine machine;
  {
    auto sound = CreateSoundSystem(machine, Deterministic("synth"));
    ASSERT_TRUE(Answers(machine, 0x330));
  }
  // The scope above has destroyed the sound system while the machine lives on, so a device still
  // listed here would be a dangling pointer.
  EXPECT_EQ(machine.ports.DeviceAt(0x330), nullptr);
  // The mixer's index port, 0x220 + 4.
  EXPECT_EQ(machine.ports.DeviceAt(0x224), nullptr);
}

TEST(SoundSystem, AlsaWithoutThatPortSaysWhyAndNothingAnswers) {
  // On a machine without a sequencer RtMidi fails in its constructor; with one, no port has
  // this name. Either way the interfaces stay silent and the problem names ALSA.
  Machine machine;
  auto sound = CreateSoundSystem(machine, Deterministic("alsa:no such port 7f3a"));
  EXPECT_NE(sound->Problem().find("ALSA"), std::string::npos) << sound->Problem();
  EXPECT_FALSE(Answers(machine, 0x330));
  // Must be harmless even though no output was opened.
  sound->Silence();  // nothing to silence, and nothing to crash on
}

TEST(SoundSystem, UnreadableSoundFontMeansNoInterface) {
  Machine machine;
  SoundOptions options = Deterministic("synth");
  // Loading is attempted with audio on, so the missing file matters here, unlike in the tests that
  // leave audio off.
  options.audio = true;
  options.soundFont = "/nonexistent/notewright-test.sf2";
  auto sound = CreateSoundSystem(machine, options);
  EXPECT_NE(sound->Problem().find("/nonexistent/notewright-test.sf2"), std::string::npos)
      << sound->Problem();
  EXPECT_FALSE(Answers(machine, 0x330));
}

// Anything outside the accepted values gives the default of 256: 32 and 16384 are powers of two
// but out of range, and 300 is in range but no power of two.
TEST(SoundSystem, AudioBufferSettingTakesPowersOfTwoFrom64To8192) {
  struct Case {
    const char* value;
    int frames;
  };
  for (const Case& c : {Case{"", 256}, Case{"64", 64}, Case{"512", 512}, Case{"8192", 8192},
                        Case{"32", 256}, Case{"16384", 256}, Case{"300", 256}, Case{"256x", 256},
                        Case{"-256", 256}, Case{"abc", 256}}) {
    EXPECT_EQ(AudioBufferFramesFromSetting(c.value), c.frames) << "'" << c.value << "'";
  }
}

}  // namespace
}  // namespace pc
