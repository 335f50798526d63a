// `notewright play` with MIDI clock and transport out, into a JACK client of the test's own on
// a private server: --clock and NOTEWRIGHT_MIDI_CLOCK=on switch it on; the transport tells a
// start at entry 0, at --from (the rows before it) and of --pattern (row 0); without either,
// none of it is sent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "test_song.h"
#include "tests/support/jack_test_server.h"

namespace cli::testing {
namespace {

// `notewright play` in `directory` with `arguments`, its MIDI into the test's JACK client and
// NOTEWRIGHT_MIDI_CLOCK as given (unset when empty); its exit status, or -1.
int Play(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
         const char* clockVariable) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::setenv("NOTEWRIGHT_MIDI_OUT", "jack:nwplayclock", 1);
    if (*clockVariable)
      ::setenv("NOTEWRIGHT_MIDI_CLOCK", clockVariable, 1);
    else
      ::unsetenv("NOTEWRIGHT_MIDI_CLOCK");
    const int quiet = ::open("/dev/null", O_RDWR);
    ::dup2(quiet, 0);
    ::dup2(quiet, 1);
    std::vector<char*> argv{const_cast<char*>(NOTEWRIGHT_BINARY), const_cast<char*>("play")};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(NOTEWRIGHT_BINARY, argv.data());
    ::_exit(127);
  }
  if (child < 0) return -1;
  int raw = 0;
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::waitpid(child, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > giveUp) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &raw, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The transport messages received, in hexadecimal, with "off" for the first note-off run of
// the stop; and the count of clocks.
struct Heard {
  std::string transport;
  int clocks = 0;
};

Heard Listen(const testsupport::JackReceiver& receiver) {
  Heard heard;
  bool stopSeen = false, offSeen = false;
  for (int i = 0; i < receiver.Count(); ++i) {
    const auto& event = receiver.At(i);
    const uint8_t status = event.bytes[0];
    if (status == 0xF8) ++heard.clocks;
    if (status == 0xF2 || status == 0xFA || status == 0xFB || status == 0xFC) {
      for (int b = 0; b < event.length && b < 3; ++b) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", event.bytes[size_t(b)]);
        heard.transport += hex;
      }
      heard.transport += ' ';
      stopSeen = stopSeen || status == 0xFC;
    }
    if (stopSeen && !offSeen && (status & 0xF0) == 0xB0 && event.bytes[1] == 0x7B) {
      heard.transport += "off ";
      offSeen = true;
    }
  }
  return heard;
}

TEST(PlayClock, ClockAndTransportAsAskedAndNoneOtherwise) {
  if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  testsupport::JackTestServer server;
  std::string error;
  ASSERT_TRUE(server.Start("nwplayclock" + std::to_string(getpid()), 256, error)) << error;
  testsupport::JackReceiver receiver;
  ASSERT_TRUE(receiver.OpenWithin("nwplayclock", 10)) << "jackd did not come up";

  // Three entries of eight rows at speed 1 (End Pattern at row 8), a note in each row 0.
  ScratchDir dir;
  TestSong song;
  song.AddPatterns(2);
  for (int p = 0; p < 2; ++p) {
    song.Effect(p, 0, 0, 0x10);
    song.Note(p, 0, 0, 61);
    song.Effect(p, 1, 8, 0x0F);
  }
  song.Order({0, 1, 0, song::kOrderStop});
  WriteFile(dir / "s.trk", song.Bytes());

  struct Case {
    std::vector<std::string> arguments;
    const char* variable;
    const char* transport;
    int rows;  // rows played: at least six clocks each
  };
  const Case cases[] = {
      {{"s.trk", "--clock"}, "", "FA FC off ", 24},
      {{"s.trk", "--from", "2"}, "on", "F21000 FB FC off ", 8},
      {{"s.trk", "--pattern", "1", "--loops", "2"}, "ON", "F20000 FB FC off ", 16},
      {{"s.trk"}, "", "", 0},
      {{"s.trk"}, "yes", "", 0},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    SCOPED_TRACE(line + "NOTEWRIGHT_MIDI_CLOCK=" + c.variable);
    int judged = 0;
    for (int attempt = 0; attempt < 3 && judged == 0; ++attempt) {
      receiver.Reset();
      ASSERT_EQ(Play(dir.Path(), c.arguments, c.variable), 0);
      ASSERT_TRUE(receiver.WaitCycles(4));
      Heard heard = Listen(receiver);
      const bool right = heard.transport == c.transport &&
                         (c.rows == 0 ? heard.clocks == 0 : heard.clocks >= 6 * c.rows);
      // A late server may have dropped events: such a run is judged only when it is right.
      if (!right && receiver.Xruns() > 0) continue;
      ++judged;
      EXPECT_EQ(heard.transport, c.transport);
      if (c.rows == 0) {
        EXPECT_EQ(heard.clocks, 0);
      } else {
        EXPECT_GE(heard.clocks, 6 * c.rows);
      }
    }
    if (judged == 0) GTEST_SKIP() << "the JACK server missed cycles in every run";
  }
}

}  // namespace
}  // namespace cli::testing
