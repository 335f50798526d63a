// `notewright play` stopped by SIGINT, SIGTERM or SIGHUP while the music plays and at random
// moments from its start on: the status is the signal's, and every note that reached the MIDI
// port is released before the program ends. The port is a JACK client of the
// test's own on a private server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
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

// `notewright play busy.trk --loops 100` in `directory`, its MIDI into the test's JACK client,
// started directly (a shell would start it with SIGINT ignored). Its pid, or -1.
pid_t StartPlay(const std::filesystem::path& directory) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  if (::chdir(directory.c_str()) != 0) ::_exit(126);
  ::setenv("NOTEWRIGHT_MIDI_OUT", "jack:nwcatch", 1);
  const int quiet = ::open("/dev/null", O_RDWR);
  ::dup2(quiet, 0);
  ::dup2(quiet, 1);
  ::dup2(quiet, 2);
  ::execl(NOTEWRIGHT_BINARY, NOTEWRIGHT_BINARY, "play", "busy.trk", "--loops", "100", nullptr);
  ::_exit(127);
}

// The child's status as a shell gives it (128 + the signal that ended it); after `seconds` it
// is killed and -1 returned.
int WaitForEnd(pid_t child, int seconds) {
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int raw = 0;
  while (::waitpid(child, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > giveUp) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &raw, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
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

  // The first three runs signal once the music is heard (a note-on has come, then up to 0.3 s
  // more), one run for each signal the tool stops on; the others at a random moment from the
  // start, the loading of the samples included.
  struct Signal {
    int number;
    int status;
  };
  const Signal signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  std::mt19937 random(1222);
  int judged = 0, withNotes = 0;
  for (int run = 0; run < 9; ++run) {
    receiver.Reset();
    const Signal signal = signals[run % 3];
    const bool afterNotes = run < 3;
    const int delayMs = afterNotes ? int(random() % 300) : int(random() % 1800);
    SCOPED_TRACE(std::string(strsignal(signal.number)) + " " + std::to_string(delayMs) + " ms " +
                 (afterNotes ? "after the first note" : "after the start"));
    const pid_t child = StartPlay(dir.Path());
    ASSERT_GT(child, 0);
    if (afterNotes) {
      ASSERT_TRUE(receiver.WaitForNoteOn(30)) << "no note came";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(child, signal.number);
    int status = WaitForEnd(child, 60);
    // The shell's status: the tool's own exit code, or the signal's when it came before the
    // tool's handler was in place.
    EXPECT_EQ(status, signal.status);
    // Whatever the tool's port held when it ended has reached the receiver once the server has
    // run a few more cycles.
    ASSERT_TRUE(receiver.WaitCycles(4));
    if (receiver.Xruns() > 0) continue;  // a late server may have dropped events: not judged
    ++judged;
    if (!receiver.NoteOns().empty()) ++withNotes;
    EXPECT_EQ(StillSounding(receiver), "") << receiver.Count() << " events";
  }
  EXPECT_GT(judged, 0);
  EXPECT_GT(withNotes, 0) << "no judged run got as far as its notes";
}

}  // namespace
}  // namespace cli::testing
