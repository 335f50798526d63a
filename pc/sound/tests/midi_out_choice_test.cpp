/*
 * Checks how text settings become MIDI choices and how a mixer base is picked out of a string of
 * lettered fields. Each test runs a table of texts through one parser, with no MIDI server or port
 * set up. The output and input parsers share a row type and a result type but read some texts
 * differently: an empty value means the synthesizer for output and nothing for input.
 */
#include "pc/sound/midi_out_choice.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

// A row with `problem` set expects kind None and an empty port name as well as a complaint.
struct MidiOutCase {
  const char* value;
  MidiOutKind kind;
  const char* portName;
  bool problem;
};

TEST(MidiOutChoice, ReadsEveryFormAndRefusesTheRest) {
  const MidiOutCase cases[] = {
      {"", MidiOutKind::Synth, "", false},
      {"synth", MidiOutKind::Synth, "", false},
      {"alsa", MidiOutKind::Alsa, "", false},
      {"alsa:Midi Through", MidiOutKind::Alsa, "Midi Through", false},
      {"jack", MidiOutKind::Jack, "", false},
      {"jack:fluid:midi", MidiOutKind::Jack, "fluid:midi", false},  // only the first colon
      {"none", MidiOutKind::None, "", false},
      {"fluidsynth", MidiOutKind::None, "", true},
      {"none:x", MidiOutKind::None, "", true},
      {"synth:x", MidiOutKind::None, "", true},
      {"JACKX", MidiOutKind::None, "", true},
  };
  for (const MidiOutCase& c : cases) {
    SCOPED_TRACE(c.value);
    MidiOutChoice choice = ParseMidiOut(c.value);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.portName, c.portName);
    EXPECT_EQ(!choice.problem.empty(), c.problem);
    if (c.problem) {
      // The complaint must quote the refused text.
      EXPECT_NE(choice.problem.find(c.value), std::string::npos) << choice.problem;
    }
  }
}

// "none" is accepted for output but refused here, where the empty value is the way to ask for no
// input.
TEST(MidiOutChoice, MidiInIsNoneUnlessAJackOrAlsaPortIsNamed) {
  const MidiOutCase cases[] = {
      {"", MidiOutKind::None, "", false},
      {"jack", MidiOutKind::Jack, "", false},
      {"jack:a2j:Keystation [20] (capture): Keystation MIDI 1", MidiOutKind::Jack,
       "a2j:Keystation [20] (capture): Keystation MIDI 1", false},
      {"alsa:Keystation", MidiOutKind::Alsa, "Keystation", false},
      {"synth", MidiOutKind::None, "", true},  // the synthesizer plays; it sends nothing
      {"none", MidiOutKind::None, "", true},
      {"usb", MidiOutKind::None, "", true},
  };
  for (const MidiOutCase& c : cases) {
    SCOPED_TRACE(c.value);
    MidiOutChoice choice = ParseMidiIn(c.value);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.portName, c.portName);
    EXPECT_EQ(!choice.problem.empty(), c.problem);
    if (c.problem) {
      EXPECT_NE(choice.problem.find("NOTEWRIGHT_MIDI_IN=\"" + std::string(c.value)),
                std::string::npos)
          << choice.problem;
    }
  }
}

// The digits are read as hexadecimal, and 0x220 is also the fallback, so only the A240 and A260
// rows show that the field is really used.
TEST(MidiOutChoice, MixerBaseComesFromTheFirstAField) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"A220 I5 D1 H5 P330 T6", 0x220},
      {"A240 P300", 0x240},
      {"P300 T6 A260", 0x260},
      {"A330 P330", 0x220},  // the base must start with 2
      {"A2", 0x220},         // no digit
      {"A2x0", 0x220},
      {"P330 T6", 0x220},  // no A field
      {"", 0x220},
  };
  for (const auto& [blaster, base] : cases) {
    SCOPED_TRACE(blaster);
    EXPECT_EQ(MixerBaseFromBlaster(blaster), base);
  }
}

}  // namespace
}  // namespace pc
