// The command-line tools, each as a ratio against a reference run in the same process: the
// export of a full soundtrack against copying its bytes, and the render against the fluidsynth
// program rendering the exported file with the same SoundFonts (1 is par, lower is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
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

void BM_ExportFullSoundtrack(benchmark::State& state) {
  const std::vector<uint8_t> file = BusySoundtrack(song::kPatterns);
  double exportSeconds = 0, copySeconds = 0;
  size_t midiBytes = 0;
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
    double mine = Seconds(start);

    // The reference: copying the soundtrack's and the MIDI file's bytes once each.
    start = Clock::now();
    std::vector<uint8_t> copy(file.size() + midi.size());
    std::memcpy(copy.data(), file.data(), file.size());
    std::memcpy(copy.data() + file.size(), midi.data(), midi.size());
    benchmark::DoNotOptimize(copy.data());
    copySeconds += Seconds(start);
    exportSeconds += mine;
    state.SetIterationTime(mine);
  }
  state.counters["ratio_vs_copy"] = exportSeconds / copySeconds;
  state.counters["midi_bytes"] = double(midiBytes);
}
BENCHMARK(BM_ExportFullSoundtrack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double TimeCommand(const std::string& command) {
  auto start = Clock::now();
  int status = std::system((command + " < /dev/null > /dev/null 2>&1").c_str());
  return status == 0 ? Seconds(start) : -1;
}

void BM_RenderAgainstFluidsynth(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "notewright_cli_bench";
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

BENCHMARK_MAIN();
