// notewright midi-test OUT IN: a row grid of notes and clocks sent through a MIDI loopback
// (JACK ports connected to each other, or a cable from an interface's out to its in), the
// measured latency and the timing error against the grid printed as a table.
#include <cstdio>
#include <string>

#include "cli/tools.h"
#include "pc/sound/midi_loopback.h"

namespace cli {
namespace {

void Line(const char* what, int64_t frames, uint32_t rate) {
  std::printf("%-12s %8lld %10.3f\n", what, static_cast<long long>(frames),
              rate ? double(frames) * 1000.0 / rate : 0.0);
}

}  // namespace

int RunMidiTest(const std::vector<std::string>& arguments) {
  std::vector<std::string> ports;
  for (const std::string& word : arguments) {
    if (word == "--help" || word == "-h") {
      std::fputs(HelpText("midi-test"), stdout);
      return kExitOk;
    }
    if (word.size() > 1 && word[0] == '-') return UsageError("midi-test", "unknown option " + word);
    ports.push_back(word);
  }
  if (ports.size() != 2) return UsageError("midi-test", "wants the two ports OUT and IN");
  pc::LoopbackReport report = pc::MeasureMidiLoopback(ports[0], ports[1]);
  if (!report.problem.empty()) return Complain("midi-test", report.problem, kExitRefused);
  std::printf("%-12s %8s %10s\n", "", "frames", "ms");
  Line("latency", report.latencyFrames, report.sampleRate);
  Line("error p50", report.errorP50, report.sampleRate);
  Line("error p99", report.errorP99, report.sampleRate);
  Line("error max", report.errorMax, report.sampleRate);
  std::printf("%d of %d events came back, at %u Hz\n", report.received, report.sent,
              report.sampleRate);
  if (report.xruns > 0)
    std::printf("the JACK server missed %d cycles meanwhile: the figures may be off by them\n",
                report.xruns);
  return report.received == report.sent ? kExitOk : kExitRefused;
}

}  // namespace cli
