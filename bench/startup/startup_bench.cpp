// The editor's start-up on the AWE32 path with the real sound system and synthesizer: from
// building the machine to the editor's text screen (the moment the timer handler goes in,
// right after the screen is set up), to the end of start-up, and the SoundFont load alone; each
// as a ratio against libfluidsynth loading the same SoundFonts in this process
// (bench/sound/fluid_reference.h; lower is faster, 1 is par).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/sound/fluid_reference.h"
#include "bench/sound/soundfont_load_bench.h"
#include "editor/editor.h"
#include "editor/session/startup.h"
#include "pc/host/host_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Answers every wait for a key at once; every retrace is over immediately.
class AnswerAtOnce : public pc::Frontend {
 public:
  // The splash picture's key, then, in the structure editor, Alt+X: the orderly end.
  void WaitForKey(pc::Machine& machine) override {
    machine.keyboard.Push(keys_++ == 0 ? pc::BiosKey{0x20, 0x39} : pc::BiosKey{0x00, 0x2D});
  }
  void WaitFrame(pc::Machine&) override {}

 private:
  int keys_ = 0;
};

// A SOUND directory holding the card's utility, for the life of the benchmark.
class CardDirectory {
 public:
  CardDirectory() : path_(fs::temp_directory_path() / ("nw-startup-" + std::to_string(getpid()))) {
    fs::create_directories(path_);
    fs::copy_file(NOTEWRIGHT_AWEUTIL, path_ / "AWEUTIL.COM", fs::copy_options::overwrite_existing);
  }
  ~CardDirectory() { fs::remove_all(path_); }
  std::string Path() const { return path_.string(); }

 private:
  fs::path path_;
};

struct StartupTimes {
  double textScreen = -1;  // seconds to the editor's text screen
  double whole = -1;       // seconds to the end of start-up, the first key and the orderly end
};

StartupTimes RunStartup(const CardDirectory& card) {
  StartupTimes times;
  auto start = Clock::now();
  std::optional<Clock::time_point> textScreen;
  pc::MachineConfig config;
  config.dos.echoToStdout = false;
  config.dos.environment = {"SOUND=" + card.Path(), "BLASTER=A220 I5 D1 H5 P330 T6"};
  pc::HostSession session(config, nullptr);
  pc::Machine& machine = session.machine();
  // The timer handler is installed right after the text screen is built: the first moment the
  // screen can be presented with the editor running.
  machine.pit.OnDivisorChange([&](uint32_t) {
    if (!textScreen) textScreen = Clock::now();
  });
  AnswerAtOnce frontend;
  machine.SetFrontend(&frontend);
  pc::SoundOptions options;
  options.midiOut = "synth";
  options.blaster = "A220 I5 D1 H5 P330 T6";
  session.StartDevices(options);
  machine.EnterMainFlow();
  int exitCode = -1;
  {
    editor::Editor editor(machine);
    try {
      editor::Startup(editor);
    } catch (const pc::ProgramEnd& end) {
      exitCode = end.exitCode;
    }
  }
  auto end = Clock::now();
  machine.LeaveMainFlow();
  if (exitCode == 0 && textScreen) {
    times.textScreen = Seconds(start, *textScreen);
    times.whole = Seconds(start, end);
  }
  return times;
}

void BM_StartupToTextScreen(benchmark::State& state) {
  state.SetLabel("reference: libfluidsynth load");
  CardDirectory card;
  double toScreen = 0, whole = 0, fluid = 0;
  int iteration = 0;
  for (auto _ : state) {
    StartupTimes times;
    const bench::FluidTimes reference = bench::InTurn(
        iteration, [&] { times = RunStartup(card); }, bench::FluidLoad);
    if (times.textScreen < 0 || !reference.ok) {
      state.SkipWithError("start-up did not reach the text screen, or a SoundFont is missing");
      return;
    }
    state.SetIterationTime(times.textScreen);
    toScreen += times.textScreen;
    whole += times.whole;
    fluid += reference.loadSeconds;
  }
  state.counters["ratio_vs_libfluidsynth"] = toScreen / fluid;
  state.counters["whole_startup_ratio"] = whole / fluid;
}
BENCHMARK(BM_StartupToTextScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

BENCHMARK(BM_SoundFontLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
  // Build and bench machines have no sound hardware: SDL's silent driver at once, rather than
  // the time SDL spends failing to find a device.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("JACK_NO_START_SERVER", "1", 0);
  benchmark::Initialize(&argc, argv);
  std::printf(
      "Reference, run in this process:\n"
      "  libfluidsynth load: new settings and synthesizer set up as the embedded one (GS bank\n"
      "    select, device 16, 48 kHz), sfload of FluidR3_GM.sf2 and FluidR3_GS.sf2; the clock\n"
      "    stops once both are in, before teardown, as it stops for the start-up and the\n"
      "    embedded synthesizer's load.\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
