// SoundFont loading and offline rendering by the embedded synthesizer, each as a ratio against
// libfluidsynth doing the same work with the same SoundFonts in this process (fluid_reference.h;
// lower is faster, 1 is par).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/sound/fluid_reference.h"
#include "bench/sound/soundfont_load_bench.h"
#include "pc/sound/synth/offline_renderer.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::SecondsSince;

// A directory of this process's own: another build's benchmark may run at the same time.
const std::filesystem::path kDir =
    std::filesystem::temp_directory_path() / ("notewright_bench_" + std::to_string(getpid()));

// The bench song: 8 channels, one note each per 1/8 s for 20 s, on several programs.
struct Event {
  int64_t timeNs;
  std::vector<uint8_t> bytes;
};
constexpr int64_t kSongNs = 20'000'000'000;
std::vector<Event> Song() {
  std::vector<Event> events;
  const int programs[] = {0, 4, 24, 33, 48, 56, 73, 80};
  for (int c = 0; c < 8; ++c) {
    int channel = c == 7 ? 9 : c;
    events.push_back({0, {uint8_t(0xC0 | channel), uint8_t(programs[c])}});
  }
  for (int64_t step = 0; step * 125'000'000 < kSongNs - 1'000'000'000; ++step) {
    for (int c = 0; c < 8; ++c) {
      int channel = c == 7 ? 9 : c;
      uint8_t key = uint8_t(channel == 9 ? 35 + (step + c) % 12 : 48 + (step * 5 + c * 7) % 24);
      int64_t t = step * 125'000'000;
      events.push_back({t, {uint8_t(0x90 | channel), key, 100}});
      events.push_back({t + 110'000'000, {uint8_t(0x80 | channel), key, 0}});
    }
  }
  return events;
}

// The same song as a standard MIDI file: format 0, 480 ticks per quarter at 125 bpm, so that
// one tick is exactly 1 ms.
void WriteMidiFile(const std::filesystem::path& path, std::vector<Event> events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.timeNs < b.timeNs; });
  std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0x27, 0x0E};  // 480000 us
  auto varLen = [&](uint32_t v) {
    uint8_t buf[5];
    int n = 0;
    buf[n++] = v & 0x7F;
    while (v >>= 7) buf[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n) track.push_back(buf[--n]);
  };
  int64_t lastMs = 0;
  for (const Event& e : events) {
    int64_t ms = e.timeNs / 1'000'000;
    varLen(uint32_t(ms - lastMs));
    lastMs = ms;
    track.insert(track.end(), e.bytes.begin(), e.bytes.end());
  }
  varLen(uint32_t(kSongNs / 1'000'000 - lastMs));
  track.insert(track.end(), {0xFF, 0x2F, 0x00});
  std::ofstream out(path, std::ios::binary);
  const uint8_t header[] = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                            0,   0,   1,   0x01, 0xE0, 'M', 'T', 'r', 'k'};
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  uint32_t size = uint32_t(track.size());
  const uint8_t sizeBytes[] = {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8),
                               uint8_t(size)};
  out.write(reinterpret_cast<const char*>(sizeBytes), 4);
  out.write(reinterpret_cast<const char*>(track.data()), std::streamsize(track.size()));
}

BENCHMARK(BM_SoundFontLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_OfflineRender(benchmark::State& state) {
  state.SetLabel("reference: libfluidsynth render");
  std::filesystem::create_directories(kDir);
  const std::vector<Event> song = Song();
  const auto midi = kDir / "bench.mid";
  WriteMidiFile(midi, song);
  double ours = 0, theirs = 0, oursLoad = 0, theirsLoad = 0;
  int iteration = 0;
  for (auto _ : state) {
    std::string error;
    bool ok = false;
    double mine = 0;
    auto embedded = [&] {
      auto start = Clock::now();
      pc::OfflineRenderer renderer;
      oursLoad += SecondsSince(start);
      for (const Event& e : song) {
        pc::MidiMessage m;
        m.timeNs = e.timeNs;
        m.length = uint8_t(e.bytes.size());
        std::copy(e.bytes.begin(), e.bytes.end(), m.bytes.begin());
        renderer.Add(m);
      }
      ok = renderer.WriteWav((kDir / "ours.wav").string(), kSongNs - song.back().timeNs, error);
      mine = SecondsSince(start);
    };
    auto fluid = [&] {
      return bench::FluidRender(midi.string(), (kDir / "theirs.wav").string(),
                                kSongNs * 48000 / 1'000'000'000);
    };
    const bench::FluidTimes reference = bench::InTurn(iteration, embedded, fluid);
    if (!ok || !reference.ok) {
      state.SkipWithError(("cannot render: " + error).c_str());
      return;
    }
    state.SetIterationTime(mine);
    ours += mine;
    theirs += reference.totalSeconds;
    theirsLoad += reference.loadSeconds;
  }
  // Whole runs (load, render, write), and the rendering alone with each side's load taken off.
  state.counters["ratio_vs_libfluidsynth"] = ours / theirs;
  state.counters["render_only_ratio"] = (ours - oursLoad) / (theirs - theirsLoad);
  std::filesystem::remove_all(kDir);
}
BENCHMARK(BM_OfflineRender)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Both sides substitute the drum kit the fonts lack; the reference's warnings would say so
  // at every iteration.
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  std::printf(
      "References, run in this process:\n"
      "  libfluidsynth load: new settings and synthesizer set up as the embedded one (GS bank\n"
      "    select, device 16, 48 kHz), sfload of FluidR3_GM.sf2 and FluidR3_GS.sf2; the clock\n"
      "    stops once both are in.\n"
      "  libfluidsynth render: the same load, then libfluidsynth's MIDI file player and file\n"
      "    renderer write the bench song (the same 20 s, as a MIDI file) as a 16-bit stereo WAV,\n"
      "    the same number of frames as the embedded synthesizer's;\n"
      "    the clock stops once the file is closed.\n"
      "Neither side's teardown is timed.\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
