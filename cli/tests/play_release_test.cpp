// `notewright play` stopped by a signal at random moments, from its start on: every note that
// reached the MIDI port is released before the program ends. The port is a JACK client of the
// test's own on a private server.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "test_song.h"
#include "tests/support/jack_test_server.h"

namespace cli::testing {
namespace {

// Every channel's sounding keys after the received events: a note-on adds, a note-off (or a
// note-on of velocity 0) removes, All Notes Off clears the channel.
std::string StillSounding(const testsupport::JackReceiver& receiver) {
  std::array<std::array<bool, 128>, 16> on{};
  for (int i = 0; i < receiver.Count(); ++i) {
    const auto& e = receiver.At(i);
    const int status = e.bytes[0] & 0xF0, channel = e.bytes[0] & 0x0F;
    if (status == 0x90 && e.length == 3) on[channel][e.bytes[1]] = e.bytes[2] != 0;
    if (status == 0x80 && e.length == 3) on[channel][e.bytes[1]] = false;
    if (status == 0xB0 && e.length == 3 && e.bytes[1] == 123) on[channel].fill(false);
  }
  std::string sounding;
  for (int c = 0; c < 16; ++c) {
    for (int k = 0; k < 128; ++k) {
      if (on[c][k]) sounding += " " + std::to_string(c) + ":" + std::to_string(k);
    }
  }
  return sounding;
}

TEST(PlayRelease, SignalAtAnyMomentReleasesEveryNote) {
  if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  testsupport::JackTestServer server;
  std::string error;
  ASSERT_TRUE(server.Start("nwrelease" + std::to_string(getpid()), 256, error)) << error;
  testsupport::JackReceiver receiver;
  ASSERT_TRUE(receiver.OpenWithin("nwcatch", 10)) << "jackd did not come up";

  ScratchDir dir;
  TestSong song;
  song.AddPatterns(1);
  for (int row = 0; row < 64; ++row) {
    song.Note(0, row % 4, row, uint8_t(48 + row % 24));  // long notes on four tracks
  }
  song.Order({0, song::kOrderGoTo});
  WriteFile(dir / "busy.trk", song.Bytes());

  std::mt19937 random(1222);
  int judged = 0, withNotes = 0;
  for (int run = 0; run < 8; ++run) {
    receiver.Reset();
    const char* signal = run % 2 ? "TERM" : "INT";
    const int delayMs = run < 2 ? 400 : int(300 + random() % 1500);
    SCOPED_TRACE(std::string(signal) + " after " + std::to_string(delayMs) + " ms");
    const std::string script = "cd '" + dir.Path().string() +
                               "'\nNOTEWRIGHT_MIDI_OUT=jack:nwcatch '" NOTEWRIGHT_BINARY
                               "' play busy.trk --loops 100 > /dev/null 2>&1 &\npid=$!\nsleep " +
                               std::to_string(delayMs / 1000.0) + "\nkill -" + signal +
                               " $pid\nwait $pid\n";
    WriteFile(dir / "play.sh", std::vector<uint8_t>(script.begin(), script.end()));
    int raw = std::system(("timeout 60 sh '" + (dir / "play.sh").string() + "'").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), std::string(signal) == "INT" ? 130 : 143);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the last cycle's events
    if (receiver.Xruns() > 0) continue;  // a late server may have dropped events: not judged
    ++judged;
    if (!receiver.NoteOns().empty()) ++withNotes;
    EXPECT_EQ(StillSounding(receiver), "") << receiver.Count() << " events";
  }
  EXPECT_GT(judged, 0);
  EXPECT_GT(withNotes, 0) << "no run got as far as its notes";
}

}  // namespace
}  // namespace cli::testing
