// The MIDI ports by name: which port a name means, and the list of a JACK server's ports.
#include "pc/sound/midi_ports.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/sound/jack_midi_sink.h"
#include "tests/support/jack_test_server.h"

namespace pc {
namespace {

// "synth:in" gives 1 although index 0 contains it, while "synth" equals no name and so gives 0,
// the first that contains it. Aliases count only when whole: "USB-Keys" is a part of one and gives
// -1.
TEST(FindMidiPort, AnExactNameWinsOverAnEarlierPortThatContainsIt) {
  const std::vector<std::string> names = {"xsynth:in", "synth:in", "synth:in_2"};
  // Entry i holds the aliases of names[i], so the two lists must stay the same length and order.
  const std::vector<std::vector<std::string>> aliases = {
      {}, {"alsa_pcm:USB-Keys/midi_playback_1"}, {"other"}};
  struct Case {
    const char* wanted;
    int expected;
  };
  for (const Case& c : {Case{"synth:in", 1}, Case{"xsynth:in", 0}, Case{"synth", 0},
                        Case{"in_2", 2}, Case{"alsa_pcm:USB-Keys/midi_playback_1", 1},
                        Case{"other", 2}, Case{"USB-Keys", -1}, Case{"nothing", -1}}) {
    EXPECT_EQ(FindMidiPort(names, c.wanted, aliases), c.expected) << c.wanted;
  }
  // Without aliases only the names count.
  EXPECT_EQ(FindMidiPort(names, "other"), -1);
}

// A client of the test with one MIDI port of each direction, as a keyboard or a synthesizer
// module shows itself to JACK.
class PortClient {
 public:
  // Returns false while no server answers; JackNoStartServer keeps the attempt from launching one,
  // so a caller can simply try again.
  bool Open(const char* name) {
    jack_status_t status{};
    client_ = jack_client_open(name, JackNoStartServer, &status);
    if (!client_) return false;
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    return in_ && out_ && jack_activate(client_) == 0;
  }
  // Needs a successful Open first, since the alias is set on the registered input port.
  void Alias(const char* alias) { jack_port_set_alias(in_, alias); }
  ~PortClient() {
    if (client_) jack_client_close(client_);
  }

 private:
  // Closing the client also ends its ports, so the two port pointers are never released on their
  // own.
  jack_client_t* client_ = nullptr;
  jack_port_t* in_ = nullptr;
  jack_port_t* out_ = nullptr;
};

// Runs a private server with two clients, "xkeys" and "keys", whose port names overlap on purpose.
class MidiPortsJack : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    std::string error;
    ASSERT_TRUE(server_.Start("nwports" + std::to_string(getpid()), 256, error)) << error;
    // The server needs time to come up, so the first client tries up to 100 times, 100 ms apart,
    // about 10 s in all. It must open before "keys" so that the port with the longer name is the
    // older one.
    for (int tries = 0; tries < 100 && !first_.Open("xkeys"); ++tries) usleep(100'000);
    ASSERT_TRUE(second_.Open("keys"));
    second_.Alias("alsa_pcm:USB-Keys/midi_playback_1");
  }
  // GoogleTest calls this after a skipped SetUp too, when the server was never started.
  void TearDown() override { server_.Stop(); }

  testsupport::JackTestServer server_;
  PortClient first_, second_;
};

// Kind, direction and name must all match in the same entry; the name under the other direction
// does not count.
bool Listed(const MidiPortList& list, MidiPortKind kind, MidiPortDirection direction,
            const std::string& name) {
  for (const MidiPortInfo& port : list.ports) {
    if (port.kind == kind && port.direction == direction && port.name == name) return true;
  }
  return false;
}

TEST_F(MidiPortsJack, ListsEveryPortByNameWithItsDirectionAndAliases) {
  MidiPortList list = ListMidiPorts("");
  EXPECT_TRUE(Listed(list, MidiPortKind::Synth, MidiPortDirection::Output, "synth"));
  // A port that takes MIDI in is where the program's MIDI can go.
  EXPECT_TRUE(Listed(list, MidiPortKind::Jack, MidiPortDirection::Output, "keys:in"));
  // The direction is seen from the program: what JACK calls an output port is an input here.
  EXPECT_TRUE(Listed(list, MidiPortKind::Jack, MidiPortDirection::Input, "keys:out"));
  EXPECT_TRUE(Listed(list, MidiPortKind::Jack, MidiPortDirection::Output, "xkeys:in"));
  EXPECT_FALSE(Listed(list, MidiPortKind::Jack, MidiPortDirection::Input, "keys:in"));
  bool aliased = false;
  for (const MidiPortInfo& port : list.ports) {
    if (port.name != "keys:in") continue;
    for (const std::string& alias : port.aliases)
      aliased = aliased || alias == "alsa_pcm:USB-Keys/midi_playback_1";
  }
  EXPECT_TRUE(aliased);
  // With the server up no note may mention JACK; notes on other matters are let through.
  for (const std::string& note : list.notes) EXPECT_EQ(note.find("JACK"), std::string::npos);
}

TEST_F(MidiPortsJack, TheSinkConnectsToThePortNamedExactlyOrByItsAlias) {
  // Both spellings must report the port's real name, not the alias that was asked for. Each sink
  // goes at the end of its pass, before the next one opens.
  for (const char* destination : {"keys:in", "alsa_pcm:USB-Keys/midi_playback_1"}) {
    std::string problem;
    auto sink = JackMidiSink::Open(destination, 0, problem);
    ASSERT_TRUE(sink) << problem;
    // "xkeys:in" contains "keys:in" and was made first: only the exact name tells them apart.
    EXPECT_EQ(sink->ConnectedTo(), "keys:in") << destination;
    EXPECT_EQ(problem, "");
  }
  std::string problem;
  // "xkey" is no port's full name, so this one is found by a part of it.
  auto sink = JackMidiSink::Open("xkey", 0, problem);
  ASSERT_TRUE(sink) << problem;
  EXPECT_EQ(sink->ConnectedTo(), "xkeys:in");
}

TEST(MidiPorts, WithoutAServerTheListSaysWhyAndStillHasTheSynthesizer) {
  // Together these make the connection fail: no server may be launched, and the default name, made
  // with the process id, belongs to none that runs.
  setenv("JACK_NO_START_SERVER", "1", 1);
  setenv("JACK_DEFAULT_SERVER", ("nwabsent" + std::to_string(getpid())).c_str(), 1);
  MidiPortList list = ListMidiPorts("");
  // Only the server name is restored; JACK_NO_START_SERVER stays set, so the second listing below
  // launches no server either.
  unsetenv("JACK_DEFAULT_SERVER");
  EXPECT_TRUE(Listed(list, MidiPortKind::Synth, MidiPortDirection::Output, "synth"));
  for (const MidiPortInfo& port : list.ports) EXPECT_NE(port.kind, MidiPortKind::Jack);
  bool said = false;
  for (const std::string& note : list.notes) said = said || note.find("JACK") != std::string::npos;
  EXPECT_TRUE(said);
  // An unreadable SoundFont leaves the synthesizer out, with the reason.
  MidiPortList withoutSynth = ListMidiPorts("/nonexistent/none.sf2");
  EXPECT_FALSE(Listed(withoutSynth, MidiPortKind::Synth, MidiPortDirection::Output, "synth"));
}

}  // namespace
}  // namespace pc
