// The destination line's probe: what the sound devices would play into, found without opening
// them, against a private JACK server and SoundFonts that are there or not.
#include "pc/sound/midi_destination.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/jack_test_server.h"

namespace pc {
namespace {

// The probe goes by the file's presence: four bytes that are no complete SoundFont are enough for
// a yes, and the same path gives "none found" once the file is removed.
TEST(MidiDestination, TheSynthesizerNeedsItsSoundFont) {
  std::filesystem::path font =
      std::filesystem::temp_directory_path() / ("nw-font-" + std::to_string(getpid()) + ".sf2");
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // probe looks.
  std::ofstream(font) << "RIFF";
  EXPECT_EQ(DescribeMidiDestination("", font.string()), "the embedded synthesizer");
  EXPECT_EQ(DescribeMidiDestination("synth", font.string()), "the embedded synthesizer");
  std::filesystem::remove(font);
  EXPECT_EQ(DescribeMidiDestination("", font.string()), "none found");
}

TEST(MidiDestination, NoneAndValuesNotUnderstoodFindNothing) {
  for (const char* value : {"none", "fluidsynth", "synth:x", "none:x"}) {
    EXPECT_EQ(DescribeMidiDestination(value, ""), "none found") << value;
  }
}

TEST(MidiDestination, JackWithoutAServerFindsNothing) {
  // The process id keeps the name apart from servers of other test runs.
  setenv("JACK_DEFAULT_SERVER", ("nwabsent" + std::to_string(getpid())).c_str(), 1);
  EXPECT_EQ(DescribeMidiDestination("jack", ""), "none found");
  EXPECT_EQ(DescribeMidiDestination("jack:anything", ""), "none found");
  // Cleared so that later tests in this process do not look for the absent server.
  unsetenv("JACK_DEFAULT_SERVER");
}

TEST(MidiDestination, JackNamesThePortTheSinkWouldConnectTo) {
  if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  testsupport::JackTestServer server;
  std::string error;
  ASSERT_TRUE(server.Start("nwdest" + std::to_string(getpid()), 256, error)) << error;
  testsupport::JackReceiver receiver;
  ASSERT_TRUE(receiver.OpenWithin("nwreceiver", 10)) << "jackd did not come up";

  // Part of the client's name is enough: "nwrec" finds nwreceiver, and the answer gives the full
  // port name.
  EXPECT_EQ(DescribeMidiDestination("jack:nwrec", ""), "the JACK port nwreceiver:in");
  EXPECT_EQ(DescribeMidiDestination("jack:nosuchclient", ""), "none found");
  // Without a destination the sink's own port is named, marked as unconnected, even though a
  // receiver is there.
  EXPECT_EQ(DescribeMidiDestination("jack", ""),
            "the JACK port notewright:midi_out (not connected)");
  // The client leaves before its server is stopped.
  receiver.Close();
  server.Stop();
}

}  // namespace
}  // namespace pc
