// Saving and loading a full 64-pattern soundtrack through the machine's DOS services, reported
// as ratios against copying a file of the same size with one read and one write on the host.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pc/machine.h"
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
    pc::DosRequest shrink;
    shrink.function = 0x4A;
    shrink.es = machine->dos.PspSegment();
    shrink.bx = config.dos.imageParagraphs;
    machine->dos.Call(shrink);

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

void CopyReference(benchmark::State& state) {
  Bench& b = Shared();
  std::vector<uint8_t> buffer(b.fileBytes);
  std::string from = (b.dir / "BENCH.TRK").string(), to = (b.dir / "COPY.TRK").string();
  for (auto _ : state) {
    int in = open(from.c_str(), O_RDONLY);
    ssize_t got = read(in, buffer.data(), buffer.size());
    close(in);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t put = write(out, buffer.data(), size_t(got));
    close(out);
    benchmark::DoNotOptimize(put);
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

BENCHMARK(CopyReference);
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
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double reference = reporter.times["CopyReference"];
  std::printf("file of %zu bytes (64 patterns)\n", Shared().fileBytes);
  for (const char* name : {"Save", "Load"}) {
    if (reference > 0 && reporter.times.count(name))
      std::printf("%s / one-read-one-write copy: %.2f\n", name, reporter.times[name] / reference);
  }
  benchmark::Shutdown();
  return 0;
}
