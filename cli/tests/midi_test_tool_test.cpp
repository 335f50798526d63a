// `notewright midi-test OUT IN` through a JACK client of the test's own that passes MIDI on:
// in the same cycle it measures latency 0 and error 0 frames (JACK's timing is exact); held
// back by a known number of frames, that number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "tests/support/jack_test_server.h"

namespace cli::testing {
namespace {

struct Output {
  int status = -1;
  std::string text;
};

Output MidiTest(const std::string& arguments) {
  Output output;
  const std::string command = std::string(NOTEWRIGHT_BINARY) + " midi-test " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output.text += buffer;
  const int raw = ::pclose(pipe);
  output.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

// The frames column of the table's line `what`, or -1.
long long Frames(const std::string& text, const std::string& what) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(what, 0) != 0) continue;
    return std::stoll(line.substr(12));
  }
  return -1;
}

TEST(MidiTestTool, ALoopbackThroughJackMeasuresItsOwnDelayExactly) {
  if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  testsupport::JackTestServer server;
  std::string error;
  ASSERT_TRUE(server.Start("nwmiditest" + std::to_string(getpid()), 256, error)) << error;
  const struct { int delayFrames; } cases[] = {{0}, {100}, {1000}};
  int judged = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("held back " + std::to_string(c.delayFrames) + " frames");
    testsupport::JackThrough through;
    bool open = false;
    for (int i = 0; i < 100 && !open; ++i) {
      open = through.Open("nwthru", c.delayFrames);
      if (!open) {
        through.Close();
        ::usleep(50000);
      }
    }
    ASSERT_TRUE(open) << "jackd did not come up";
    // A run in which the server missed cycles is not judged (the tool says so), up to three.
    Output run;
    for (int attempt = 0; attempt < 3; ++attempt) {
      run = MidiTest("nwthru:in nwthru:out");
      if (run.text.find("missed") == std::string::npos) break;
    }
    if (run.text.find("missed") != std::string::npos) continue;
    ++judged;
    ASSERT_EQ(run.status, 0) << run.text;
    EXPECT_EQ(Frames(run.text, "latency"), c.delayFrames) << run.text;
    EXPECT_EQ(Frames(run.text, "error max"), 0) << run.text;
    EXPECT_NE(run.text.find("168 of 168 events came back"), std::string::npos) << run.text;
  }
  if (judged == 0) GTEST_SKIP() << "the JACK server missed cycles in every run";
}

TEST(MidiTestTool, WithoutAServerOrAPortItSaysWhy) {
  // No server of the test's: this process's default server is not running either.
  Output run = MidiTest("nowhere:in nowhere:out");
  EXPECT_EQ(run.status, 1) << run.text;
  EXPECT_NE(run.text.find("notewright midi-test: "), std::string::npos) << run.text;
  EXPECT_EQ(MidiTest("only-one").status, 2);
}

}  // namespace
}  // namespace cli::testing
