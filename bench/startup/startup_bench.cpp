// The editor's start-up on the AWE32 path with the real sound system and synthesizer: from
// building the machine to the editor's text screen (the moment the timer handler goes in,
// right after the screen is set up), to the end of start-up, and the SoundFont load alone; each
// as a ratio against the fluidsynth command-line program loading the same SoundFonts in a
// child process of the same run (lower is faster; 1 is par).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "editor/editor.h"
#include "pc/sound/sound_system.h"
#include "pc/sound/synth/embedded_synth.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The fluidsynth program loading both SoundFonts and quitting at once. It is given a file
// driver: with no sound hardware its default driver fails and it exits before loading.
double CliLoadSeconds() {
  std::string command = std::string("fluidsynth -n -i -q -a file -o audio.file.name=/dev/null ") +
                        pc::kGmSoundFont + " " + pc::kGsSoundFont + " < /dev/null > /dev/null 2>&1";
  auto start = Clock::now();
  int rc = std::system(command.c_str());
  return rc == 0 ? Seconds(start, Clock::now()) : -1;
}

// Answers the splash picture's key at once; every retrace is over immediately.
class AnswerAtOnce : public pc::Frontend {
 public:
  void WaitForKey(pc::Machine& machine) override { machine.keyboard.Push({0x20, 0x39}); }
  void WaitFrame(pc::Machine&) override {}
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
  double whole = -1;       // seconds to the end of start-up (and its orderly end)
};

StartupTimes RunStartup(const CardDirectory& card) {
  StartupTimes times;
  auto start = Clock::now();
  std::optional<Clock::time_point> textScreen;
  pc::MachineConfig config;
  config.dos.echoToStdout = false;
  config.dos.environment = {"SOUND=" + card.Path(), "BLASTER=A220 I5 D1 H5 P330 T6"};
  pc::Machine machine(config);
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
  std::unique_ptr<pc::SoundSystem> sound = pc::CreateSoundSystem(machine, options);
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
  CardDirectory card;
  double toScreen = 0, whole = 0, cli = 0;
  for (auto _ : state) {
    StartupTimes times = RunStartup(card);
    double reference = CliLoadSeconds();
    if (times.textScreen < 0 || reference < 0) {
      state.SkipWithError("start-up did not reach the text screen, or fluidsynth is missing");
      return;
    }
    state.SetIterationTime(times.textScreen);
    toScreen += times.textScreen;
    whole += times.whole;
    cli += reference;
  }
  state.counters["ratio_vs_fluidsynth_cli"] = toScreen / cli;
  state.counters["whole_startup_ratio"] = whole / cli;
}
BENCHMARK(BM_StartupToTextScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SoundFontLoad(benchmark::State& state) {
  double ours = 0, cli = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    pc::EmbeddedSynth synth;
    bool ok = synth.WaitLoaded();
    double mine = Seconds(start, Clock::now());
    double reference = CliLoadSeconds();
    if (!ok || reference < 0) {
      state.SkipWithError("a SoundFont or the fluidsynth program is missing");
      return;
    }
    state.SetIterationTime(mine);
    ours += mine;
    cli += reference;
  }
  state.counters["ratio_vs_fluidsynth_cli"] = ours / cli;
}
BENCHMARK(BM_SoundFontLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Build and bench machines have no sound hardware: SDL's silent driver at once, rather than
  // the time SDL spends failing to find a device.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("JACK_NO_START_SERVER", "1", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
