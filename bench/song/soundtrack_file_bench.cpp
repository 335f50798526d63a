// Saving and loading a full 64-pattern soundtrack through the machine's DOS services, each
// reported as a ratio against the same work done directly on the host in the same run: the save
// against compressing every pattern and writing the file with one host write, the load against
// reading the file with one host read and expanding every pattern.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pc/dos_api/dos_calls.h"
#include "pc/machine.h"
#include "song/pattern_codec.h"
#include "song/soundtrack_file.h"

namespace {

namespace fs = std::filesystem;

struct Bench {
  fs::path dir;
  std::unique_ptr<pc::Machine> machine;
  song::Soundtrack track;
  size_t fileBytes = 0;

  Bench() {
    std::string pattern = (fs::temp_directory_path() / "song-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    pc::MachineConfig config;
    config.dos.directory = dir.string();
    config.dos.echoToStdout = false;
    machine = std::make_unique<pc::Machine>(config);
    pc::dos::Resize(machine->dos, machine->dos.PspSegment(), config.dos.imageParagraphs);
    // The editor turns DOS's verify flag on at start-up and saves with it on: every save then
    // reaches the disk before the close returns.
    pc::dos::SetVerify(machine->dos, 1);

    // A busy song: every pattern with notes, effects and some marker bytes.
    std::mt19937 random(64);
    song::NewSong(track, machine->dos, {});
    for (int p = 0; p < song::kPatterns; ++p) {
      song::AllocatePattern(track, machine->dos, machine->memory);
      song::PatternView view = track.Pattern(machine->memory, p);
      for (int t = 0; t < song::kTracks; ++t)
        for (int r = 0; r < song::kRows; r += 1 + int(random() % 3))
          view.SetCell(t, r,
                       song::Cell{uint8_t(random()), uint8_t(random() % 2 ? 0xEA : 0),
                                  uint8_t(1 + random() % 96)});
    }
    track.fileName.SetBase("BENCH");
    song::SaveSoundtrack(track, machine->memory, machine->dos, {}, {});
    fileBytes = fs::file_size(dir / "BENCH.TRK");
  }
  ~Bench() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

Bench& Shared() {
  static Bench bench;
  return bench;
}

// Reference "host write": the header and every pattern compressed with the song layer's own
// code into one buffer, written with one write as a safe replacement of the file, as the DOS
// save with verify on makes it: a temporary file written, synced, closed and renamed over the
// old one, then the directory synced.
void HostWriteReference(benchmark::State& state) {
  Bench& b = Shared();
  std::vector<uint8_t> file(song::kMaxSoundtrackFileBytes);
  std::array<uint8_t, song::kMaxPatternCodeBytes> code;
  const std::string to = (b.dir / "HOST.TRK").string();
  const std::string temporary = (b.dir / ".HOST.TRK.part").string();
  for (auto _ : state) {
    std::memcpy(file.data(), b.track.header.Data(), song::header::kSize);
    size_t length = song::header::kSize;
    for (int p = 0; p < b.track.header.patternCount(); ++p) {
      size_t n = song::CompressPattern(b.track.Pattern(b.machine->memory, p).Bytes(), code);
      std::memcpy(file.data() + length, code.data(), n);
      length += n;
    }
    int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t put = write(out, file.data(), length);
    bool synced = fsync(out) == 0;
    close(out);
    bool renamed = rename(temporary.c_str(), to.c_str()) == 0;
    int directory = open(b.dir.c_str(), O_RDONLY | O_DIRECTORY);
    fsync(directory);
    close(directory);
    if (put != ssize_t(b.fileBytes) || !synced || !renamed)
      state.SkipWithError("host write failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.fileBytes));
}

// Reference "host read": the file read with one host read, its header copied and every pattern
// expanded with the song layer's own code into blocks of its own.
void HostReadReference(benchmark::State& state) {
  Bench& b = Shared();
  std::vector<uint8_t> file(b.fileBytes);
  song::SongHeader header;
  std::vector<std::array<uint8_t, song::pattern::kBlockBytes>> blocks(song::kPatterns);
  const std::string from = (b.dir / "BENCH.TRK").string();
  for (auto _ : state) {
    int in = open(from.c_str(), O_RDONLY);
    ssize_t got = read(in, file.data(), file.size());
    close(in);
    std::memcpy(header.Data(), file.data(), song::header::kSize);
    size_t at = song::header::kSize;
    bool whole = got == ssize_t(file.size());
    for (int p = 0; p < header.patternCount() && whole; ++p) {
      song::PatternExpansion expanded = song::ExpandPattern(
          std::span<const uint8_t>(file).subspan(at), std::span(blocks[size_t(p)]));
      whole = expanded.complete;
      at += expanded.codeBytes;
    }
    if (!whole) state.SkipWithError("host read failed");
    benchmark::DoNotOptimize(blocks.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.fileBytes));
}

void Save(benchmark::State& state) {
  Bench& b = Shared();
  for (auto _ : state) {
    song::DosStatus saved =
        song::SaveSoundtrack(b.track, b.machine->memory, b.machine->dos, {}, {});
    if (saved.failed) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.fileBytes));
}

void Load(benchmark::State& state) {
  Bench& b = Shared();
  for (auto _ : state) {
    song::LoadResult loaded =
        song::LoadSoundtrack(b.track, b.machine->memory, b.machine->dos, {}, "BENCH", {});
    if (loaded.failed) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.fileBytes));
}

BENCHMARK(HostWriteReference);
BENCHMARK(HostReadReference);
BENCHMARK(Save);
BENCHMARK(Load);

// Keeps each run's time per iteration so that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf(
      "References, run in this process:\n"
      "  HostWriteReference: the header and the 64 patterns compressed by the song layer's code\n"
      "    into one buffer, written with one write to a temporary file that is synced, closed\n"
      "    and renamed over the old one, the directory synced: the DOS save with verify on, as\n"
      "    the editor saves.\n"
      "  HostReadReference: the file read with one host read, the header copied and the 64\n"
      "    patterns expanded by the song layer's code.\n");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("file of %zu bytes (64 patterns)\n", Shared().fileBytes);
  const std::pair<const char*, const char*> ratios[] = {{"Save", "HostWriteReference"},
                                                        {"Load", "HostReadReference"}};
  for (const auto& [name, reference] : ratios) {
    if (reporter.times[reference] > 0 && reporter.times.count(name))
      std::printf("%s / %s: %.2f\n", name, reference,
                  reporter.times[name] / reporter.times[reference]);
  }
  benchmark::Shutdown();
  return 0;
}
