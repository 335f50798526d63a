// One full 80x50 text frame through the renderer, against a memcpy of the same 640x400 pixels
// in the same run: the ratio says what drawing costs over merely moving the picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "pc/render/renderer.h"

namespace {

pc::DisplaySnapshot BusyScreen() {
  pc::Memory memory;
  pc::Vga vga;
  pc::VideoBios video(memory, vga);
  video.SetMode(pc::kTextMode);
  video.LoadFont8x8();
  video.SetCursorPosition(10, 10);
  uint8_t* page = video.TextPage();
  // Every cell different, a share of them blinking: no shortcut for repeated cells applies.
  for (int i = 0; i < 80 * 50; ++i) {
    page[i * 2] = uint8_t(i * 7);
    page[i * 2 + 1] = uint8_t(i * 13);
  }
  return pc::TakeSnapshot(video);
}

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint32_t> from(640 * 400, 0x55AA55), to(640 * 400);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * from.size() * sizeof(uint32_t));
}

void BM_RenderTextFrame(benchmark::State& state) {
  pc::DisplaySnapshot snapshot = BusyScreen();
  pc::Frame frame;
  bool blink = false;
  for (auto _ : state) {
    pc::Render(snapshot, blink, frame);
    blink = !blink;
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * frame.pixels.size() * sizeof(uint32_t));
}

void BM_EncodePngOfTextFrame(benchmark::State& state) {
  pc::Frame frame;
  pc::Render(BusyScreen(), true, frame);
  for (auto _ : state) benchmark::DoNotOptimize(pc::EncodePng(frame));
}

BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_RenderTextFrame);
BENCHMARK(BM_EncodePngOfTextFrame);

}  // namespace

// Runs the benchmarks, then prints each one's time as a multiple of the memcpy reference.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  struct Collector : benchmark::ConsoleReporter {
    std::vector<std::pair<std::string, double>> times;
    void ReportRuns(const std::vector<Run>& runs) override {
      ConsoleReporter::ReportRuns(runs);
      for (const Run& run : runs)
        times.emplace_back(run.benchmark_name(), run.GetAdjustedRealTime());
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double reference = 0;
  for (auto& [name, time] : reporter.times) {
    if (name == "BM_MemcpyFrame") reference = time;
  }
  if (reference > 0) {
    for (auto& [name, time] : reporter.times) {
      std::printf("%-28s %8.1f x memcpy of one frame\n", name.c_str(), time / reference);
    }
  }
  benchmark::Shutdown();
  return 0;
}
