// The command-line tools, each as a ratio against a reference that does the same work in the
// same run (1 is par, lower is faster): the export of a full soundtrack against the player's
// own run of it with the bytes going nowhere (the export adds the logging of every byte and the
// MIDI file), and the render against the fluidsynth program rendering the exported file with the
// same SoundFonts, each a whole process started through the shell.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cli/midi_export.h"
#include "cli/offline_run.h"
#include "pc/machine.h"
#include "pc/sound/synth/embedded_synth.h"
#include "song/pattern_codec.h"
#include "song/soundtrack.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// `patterns` patterns played in order, then Stop: eight tracks on four instruments and a drum
// set, a note on most rows, some pans and bends, so that every kind of message is sent.
std::vector<uint8_t> BusySoundtrack(int patterns) {
  pc::Machine machine;
  song::Soundtrack fresh;
  song::NewSong(fresh, machine.dos, {});
  song::SongHeader& header = fresh.header;
  header.patternCount() = uint8_t(patterns);
  std::mt19937 rng(7);
  std::vector<uint8_t> file;
  std::array<uint8_t, song::kMaxPatternCodeBytes> code;
  std::vector<std::array<uint8_t, song::pattern::kBlockBytes>> blocks(
      static_cast<size_t>(patterns));
  using song::pattern::CellOffset;
  using song::pattern::Plane;
  for (int p = 0; p < patterns; ++p) {
    header.orderEntry(p) = uint8_t(p);
    for (int t = 0; t < 8; ++t) {
      header.setting(song::TrackSetting::Instrument, p, t) = t == 7 ? 0xF0 : uint8_t(t / 2 * 9);
      for (int r = 0; r < song::kRows; ++r) {
        if (rng() % 4 != 0) blocks[p][CellOffset(t, Plane::Note, r)] = uint8_t(37 + rng() % 48);
        if (rng() % 8 == 0) {
          blocks[p][CellOffset(t, Plane::Effect, r)] = uint8_t(2 + rng() % 6);
          blocks[p][CellOffset(t, Plane::Parameter, r)] = uint8_t(rng() % 128);
        }
      }
    }
  }
  header.orderEntry(patterns) = song::kOrderStop;
  file.assign(header.bytes.begin(), header.bytes.end());
  for (const auto& block : blocks) {
    size_t length = song::CompressPattern(block, code);
    file.insert(file.end(), code.begin(), code.begin() + long(length));
  }
  return file;
}

// The bytes the MPU-401 is given, thrown away.
class Nowhere : public pc::MidiByteSink {
 public:
  void Byte(uint8_t value) override { benchmark::DoNotOptimize(value); }
};

// Reference "silent player run": what cli::RunOffline does (the file loaded into a fresh
// deterministic machine, the player driven one timer interrupt at a time until the soundtrack
// stops), with the MPU-401's bytes thrown away instead of logged. The interrupts it took.
uint64_t SilentPlayerRun(const std::vector<uint8_t>& file) {
  Nowhere nowhere;
  cli::OfflineRun run(nowhere);
  std::string error;
  if (run.Start(file, {}, error) != cli::kExitOk) return 0;
  while (run.Advance()) {
  }
  return run.Summary().endInterrupt;
}

void BM_ExportFullSoundtrack(benchmark::State& state) {
  state.SetLabel("reference: silent player run");
  const std::vector<uint8_t> file = BusySoundtrack(song::kPatterns);
  double exportSeconds = 0, silentSeconds = 0;
  size_t midiBytes = 0;
  uint64_t interrupts = 0, silentInterrupts = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    cli::RunRecord record;
    std::string error;
    if (cli::RunOffline(file, {}, record, error) != cli::kExitOk) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::vector<uint8_t> midi =
        cli::StandardMidiFile(cli::SplitMessages(record.bytes), record.endInterrupt, "");
    benchmark::DoNotOptimize(midi.data());
    midiBytes = midi.size();
    interrupts = record.endInterrupt;
    double mine = Seconds(start);

    start = Clock::now();
    silentInterrupts = SilentPlayerRun(file);
    silentSeconds += Seconds(start);
    exportSeconds += mine;
    state.SetIterationTime(mine);
  }
  if (silentInterrupts != interrupts) {
    state.SkipWithError("the silent run played a different length");
    return;
  }
  state.counters["ratio_vs_silent_run"] = exportSeconds / silentSeconds;
  state.counters["interrupts"] = double(interrupts);
  state.counters["trk_bytes"] = double(file.size());
  state.counters["midi_bytes"] = double(midiBytes);
}
BENCHMARK(BM_ExportFullSoundtrack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double TimeCommand(const std::string& command) {
  auto start = Clock::now();
  int status = std::system((command + " < /dev/null > /dev/null 2>&1").c_str());
  return status == 0 ? Seconds(start) : -1;
}

void BM_RenderAgainstFluidsynth(benchmark::State& state) {
  state.SetLabel("reference: fluidsynth program render");
  // A directory of this process's own: another build's benchmark may run at the same time.
  const auto dir =
      std::filesystem::temp_directory_path() / ("notewright_cli_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::vector<uint8_t> file = BusySoundtrack(4);  // about 42 s of music
  {
    std::ofstream out(dir / "busy.trk", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  const std::string tool = std::string("'") + NOTEWRIGHT_BINARY + "'";
  const std::string in = "cd '" + dir.string() + "' && ";
  if (TimeCommand(in + tool + " export busy.trk busy.mid") < 0) {
    state.SkipWithError("the export failed");
    return;
  }
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    double mine = TimeCommand(in + tool + " render busy.trk ours.wav");
    double cli = TimeCommand(in + "fluidsynth -ni -q -F theirs.wav -r 48000 " + pc::kGmSoundFont +
                             " " + pc::kGsSoundFont + " busy.mid");
    if (mine < 0 || cli < 0) {
      state.SkipWithError("a render failed (SoundFonts or the fluidsynth program missing?)");
      break;
    }
    state.SetIterationTime(mine);
    ours += mine;
    theirs += cli;
  }
  if (theirs > 0) state.counters["ratio_vs_fluidsynth_cli"] = ours / theirs;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RenderAgainstFluidsynth)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf(
      "References, run in this process:\n"
      "  silent player run: the export's own player run of the same soundtrack (file loaded,\n"
      "    player driven interrupt by interrupt to its Stop) with the bytes thrown away: no\n"
      "    byte log, no message split, no MIDI file.\n"
      "  fluidsynth program render: `fluidsynth -ni -q -F` of the exported MIDI file with the\n"
      "    GM and GS SoundFonts, started through the shell as `notewright render` is.\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
