// The embedded synthesizer's SoundFont load against libfluidsynth loading the same SoundFonts,
// shared by the sound and start-up benchmarks: each registers it as its own.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/sound/fluid_reference.h"
#include "pc/sound/synth/embedded_synth.h"

inline void BM_SoundFontLoad(benchmark::State& state) {
  state.SetLabel("reference: libfluidsynth load");
  double ours = 0, theirs = 0;
  int turn = 0;
  for (auto _ : state) {
    bool ok = false;
    double mine = 0;
    const bench::FluidTimes reference = bench::InTurn(
        turn,
        [&] {
          auto start = std::chrono::steady_clock::now();
          pc::EmbeddedSynth synth;
          ok = synth.WaitLoaded();
          mine = bench::SecondsSince(start);
        },
        bench::FluidLoad);
    if (!ok || !reference.ok) {
      state.SkipWithError("a SoundFont is missing");
      return;
    }
    state.SetIterationTime(mine);
    ours += mine;
    theirs += reference.loadSeconds;
  }
  state.counters["ratio_vs_libfluidsynth"] = ours / theirs;
}
