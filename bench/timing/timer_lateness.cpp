// How late the timer interrupt runs on a real-time machine while the player plays: every
// interrupt's deadline against the moment its handler was entered (the timer thread's wake-up
// plus the wait for the interrupt lock), and how long the handler took. Reports the median,
// the 99th percentile and the maximum; ends with status 1 when the handler did not run at the
// player's rate or ran before a deadline, for then nothing was measured.
//
//   timer_lateness [--seconds=30] [--sink=synth|discard] [--load=N]
//
// --sink=discard: the MPU-401 answers but nothing sounds (no SoundFont load, no audio device).
// --load=N: N busy threads compete for the cores while it runs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "editor/timer/timer_tick.h"
#include "pc/dos_api/dos_calls.h"
#include "pc/host/host_session.h"
#include "pc/machine.h"
#include "pc/timer.h"
#include "player/player.h"
#include "song/soundtrack.h"

namespace {

constexpr uint16_t kMpuBase = 0x330;

struct Options {
  double seconds = 30;
  bool discard = false;
  int load = 0;
};

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--seconds=", 0) == 0) {
      options.seconds = std::atof(arg.c_str() + 10);
    } else if (arg == "--sink=discard") {
      options.discard = true;
    } else if (arg == "--sink=synth") {
      options.discard = false;
    } else if (arg.rfind("--load=", 0) == 0) {
      options.load = std::atoi(arg.c_str() + 7);
    } else {
      return false;
    }
  }
  return options.seconds > 0 && options.load >= 0;
}

// One entry per interrupt, written by the handler into storage reserved beforehand, so the
// measurement itself never allocates on the timer thread.
struct Sample {
  int64_t deadlineNs;
  int64_t enteredNs;
  int64_t leftNs;
};

struct Probe {
  pc::Machine* machine = nullptr;
  pc::InterruptHandler inner{};
  std::vector<Sample> samples;
  std::atomic<size_t> count{0};

  static void Entry(void* context) {
    auto& probe = *static_cast<Probe*>(context);
    int64_t entered = pc::MonotonicNs() - probe.machine->StartTimeNs();
    probe.inner();
    int64_t left = pc::MonotonicNs() - probe.machine->StartTimeNs();
    size_t at = probe.count.load(std::memory_order_relaxed);
    if (at < probe.samples.size()) {
      probe.samples[at] = Sample{probe.machine->NowNs(), entered, left};
      probe.count.store(at + 1, std::memory_order_release);
    }
  }
};

// Eight tracks with a note on every row at speed 1, on different instruments and the drum set,
// looped by a go-to entry: the busiest steady stream a song of this kind makes.
void BuildSong(song::Soundtrack& soundtrack, pc::Machine& machine) {
  song::NewSong(soundtrack, machine.dos, {});
  song::PatternAllocation allocation =
      song::AllocatePattern(soundtrack, machine.dos, machine.memory);
  if (allocation.failed) {
    std::fprintf(stderr, "no memory for a pattern (DOS error %u)\n", allocation.code);
    std::exit(2);
  }
  song::SongHeader& header = soundtrack.header;
  header.orderEntry(0) = 0;
  header.orderEntry(1) = song::kOrderGoTo;
  header.orderTranspose(1) = 0;
  song::PatternView pattern = soundtrack.Pattern(machine.memory, 0);
  const uint8_t instruments[8] = {0, 4, 24, 33, 48, 56, 73, 0xF0};
  for (int t = 0; t < 8; ++t) {
    header.setting(song::TrackSetting::Instrument, 0, t) = instruments[t];
    for (int row = 0; row < song::kRows; ++row) {
      int key = t == 7 ? 35 + row % 12 : 48 + (row * 5 + t * 7) % 24;
      pattern.SetNote(t, row, uint8_t(key + 1));
    }
  }
  pattern.SetSpeed(0, 0, 1);
}

int64_t Percentile(std::vector<int64_t> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t at = size_t(fraction * double(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

void Report(const char* what, const std::vector<int64_t>& values) {
  int64_t max = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
  std::printf("%-9s p50 %8.1f us   p99 %8.1f us   max %8.1f us\n", what,
              double(Percentile(values, 0.50)) / 1000, double(Percentile(values, 0.99)) / 1000,
              double(max) / 1000);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--seconds=30] [--sink=synth|discard] [--load=N]\n", argv[0]);
    return 2;
  }

  pc::MachineConfig config;
  config.deterministic = false;
  config.dos.echoToStdout = false;
  pc::HostSession session(
      config, [](const std::string& line) { std::printf("sound: %s\n", line.c_str()); });
  pc::Machine& machine = session.machine();
  pc::SoundOptions soundOptions;
  soundOptions.midiOut = "synth";
  soundOptions.audio = !options.discard;
  session.StartDevices(soundOptions);

  machine.EnterMainFlow();
  pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs);

  song::Soundtrack soundtrack;
  BuildSong(soundtrack, machine);
  player::Player player(machine.ports);
  editor::StructureEditorState structure;
  editor::PatternEditorState pattern;
  editor::TimerTick timer(editor::TimerTickParts{machine.memory, machine.ports, machine.dos, player,
                                                 structure, pattern});
  if (player.port.Init(kMpuBase) == player::MpuPort::kInitFailed) {
    std::fprintf(stderr, "the MPU-401 at %Xh does not answer\n", kMpuBase);
    return 1;
  }
  if (!timer.TimerInstall()) {
    std::fprintf(stderr, "the timer handler could not be installed\n");
    return 1;
  }

  Probe probe;
  probe.machine = &machine;
  probe.inner = machine.vectors.Get(pc::kTimerVector);
  probe.samples.resize(size_t(options.seconds * 40) + 64);
  machine.vectors.Set(pc::kTimerVector, pc::InterruptHandler{&Probe::Entry, &probe});

  player.song = &soundtrack.header;
  for (int p = 0; p < song::kPatterns; ++p)
    player.patternBlocks[p] = p < soundtrack.header.patternCount()
                                  ? machine.memory.At(soundtrack.patternTable[p])
                                  : nullptr;
  player.Start({.startPosition = 0, .follow = 1, .portAddress = kMpuBase, .gmMode = 0});

  std::atomic<bool> busy{options.load > 0};
  std::vector<std::thread> load;
  for (int i = 0; i < options.load; ++i) {
    load.emplace_back([&busy] {
      volatile uint64_t spin = 0;
      while (busy.load(std::memory_order_relaxed)) spin = spin + 1;
    });
  }

  machine.StartTimerThread();
  machine.WithLockReleased(
      [&] { std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds)); });
  player.Stop();
  machine.vectors.Set(pc::kTimerVector, probe.inner);
  timer.TimerRemove();
  session.Stop();
  busy = false;
  for (std::thread& thread : load) thread.join();

  size_t count = probe.count.load(std::memory_order_acquire);
  std::vector<int64_t> lateness, handler;
  for (size_t i = 0; i < count; ++i) {
    lateness.push_back(probe.samples[i].enteredNs - probe.samples[i].deadlineNs);
    handler.push_back(probe.samples[i].leftNs - probe.samples[i].enteredNs);
  }
  std::printf("%zu interrupts in %.1f s (%s, %d busy threads)\n", count, options.seconds,
              options.discard ? "discarding sink" : "embedded synthesizer", options.load);
  Report("lateness", lateness);
  Report("handler", handler);
  // A measurement that cannot be one fails: the handler must have run at the player's rate for
  // the whole run (a quarter may be lost to a machine too busy to wake the timer thread, none
  // may be added), and never before its deadline.
  const double expected = options.seconds * pc::kTimerClockHz / player::kFastDivisor;
  bool sound = double(count) >= 0.75 * expected && double(count) <= expected + 2;
  if (!sound) {
    std::printf("FAIL: %zu interrupts where %.0f were due\n", count, expected);
  }
  if (!lateness.empty() && *std::min_element(lateness.begin(), lateness.end()) < 0) {
    std::printf("FAIL: an interrupt ran before its deadline\n");
    sound = false;
  }
  return sound ? 0 : 1;
}
