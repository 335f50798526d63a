// The command-line tools, each as a ratio against a reference that does the same work in the
// same run (1 is par, lower is faster): the export of a full soundtrack, through the tool's own
// code (the file read, the MIDI file streamed to disk as the song plays), against the player's
// own run of it with the bytes going nowhere; and the render against the fluidsynth program
// rendering the exported file with the same SoundFonts, each a whole process started through
// the shell, compared per frame of audio made.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cli/offline_run.h"
#include "cli/tools.h"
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

// A directory of this process's own: another build's benchmark may run at the same time.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nw-cli-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  bool Ok() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The interrupt of the last line of a raw export log ("N: bytes"), or 0.
uint64_t LastRawInterrupt(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line)) last = line;
  return last.empty() ? 0 : std::strtoull(last.c_str(), nullptr, 10);
}

// The export as the tool runs it: `notewright export busy.trk busy.mid`'s own code, in this
// process, reading the soundtrack file and streaming the MIDI file to disk as the song plays.
void BM_ExportFullSoundtrack(benchmark::State& state) {
  state.SetLabel("reference: silent player run");
  Scratch dir;
  if (!dir.Ok()) {
    state.SkipWithError("no scratch directory");
    return;
  }
  const std::vector<uint8_t> file = BusySoundtrack(song::kPatterns);
  WriteBytes(dir / "busy.trk", file);
  // The same run, its raw log read for the interrupt of the stop: the reference must play as
  // long as the export does, or the ratio compares different work.
  if (cli::RunExport({dir / "busy.trk", dir / "busy.txt", "--raw"}) != cli::kExitOk) {
    state.SkipWithError("the raw export failed");
    return;
  }
  const uint64_t interrupts = LastRawInterrupt(dir / "busy.txt");
  double exportSeconds = 0, silentSeconds = 0;
  uint64_t silentInterrupts = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    if (cli::RunExport({dir / "busy.trk", dir / "busy.mid"}) != cli::kExitOk) {
      state.SkipWithError("the export failed");
      return;
    }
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
  state.counters["midi_bytes"] = double(std::filesystem::file_size(dir / "busy.mid"));
}
BENCHMARK(BM_ExportFullSoundtrack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double TimeCommand(const std::string& command) {
  auto start = Clock::now();
  int status = std::system((command + " < /dev/null > /dev/null 2>&1").c_str());
  return status == 0 ? Seconds(start) : -1;
}

// The frames of audio in a WAV file (its data chunk over its frame size), or 0.
double WavFrames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto u16 = [&](size_t at) { return uint32_t(bytes[at] | bytes[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return 0;
  uint32_t frameBytes = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = u32(at + 4);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 24 <= bytes.size()) {
      frameBytes = u16(at + 8 + 2) * (u16(at + 8 + 14) / 8);  // channels x bytes a sample
    } else if (std::memcmp(&bytes[at], "data", 4) == 0 && frameBytes > 0) {
      return double(std::min<size_t>(size, bytes.size() - at - 8)) / frameBytes;
    }
    at += 8 + size + (size & 1);
  }
  return 0;
}

// The render, per second of audio made, against the fluidsynth program's render of the
// exported file per second of audio it made: the two stop at different moments (the program
// renders on until its voices have died away), so whole runs would compare unequal work.
void BM_RenderAgainstFluidsynth(benchmark::State& state) {
  state.SetLabel("reference: fluidsynth program render, per frame");
  Scratch dir;
  if (!dir.Ok()) {
    state.SkipWithError("no scratch directory");
    return;
  }
  WriteBytes(dir / "busy.trk", BusySoundtrack(4));  // about 42 s of music
  const std::string tool = std::string("'") + NOTEWRIGHT_BINARY + "'";
  const std::string in = "cd '" + dir / "" + "' && ";
  if (TimeCommand(in + tool + " export busy.trk busy.mid") < 0) {
    state.SkipWithError("the export failed");
    return;
  }
  double ours = 0, theirs = 0, ourFrames = 0, theirFrames = 0;
  for (auto _ : state) {
    double mine = TimeCommand(in + tool + " render busy.trk ours.wav");
    double cli = TimeCommand(in + "fluidsynth -ni -q -F theirs.wav -r 48000 " + pc::kGmSoundFont +
                             " " + pc::kGsSoundFont + " busy.mid");
    if (mine < 0 || cli < 0) {
      state.SkipWithError("a render failed (SoundFonts or the fluidsynth program missing?)");
      return;
    }
    state.SetIterationTime(mine);
    ours += mine;
    theirs += cli;
    ourFrames = WavFrames(dir / "ours.wav");
    theirFrames = WavFrames(dir / "theirs.wav");
  }
  if (ourFrames <= 0 || theirFrames <= 0) {
    state.SkipWithError("a render wrote no audio");
    return;
  }
  state.counters["our_seconds_of_audio"] = ourFrames / 48000;
  state.counters["their_seconds_of_audio"] = theirFrames / 48000;
  state.counters["ratio_vs_fluidsynth_cli"] = (ours / ourFrames) / (theirs / theirFrames);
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
      "    file read, no MIDI file made or written.\n"
      "  fluidsynth program render: `fluidsynth -ni -q -F` of the exported MIDI file with the\n"
      "    GM and GS SoundFonts, started through the shell as `notewright render` is; the\n"
      "    ratio is of the times per frame of audio each made.\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
