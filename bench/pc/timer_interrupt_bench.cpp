// What one timer interrupt costs the machine beyond its handler: FireTimerInterrupt (the lock,
// the deadline, the bookkeeping, the vector) with the BIOS clock on vector 8, against the same
// number of direct calls of that handler in the same process. Reported as the ratio.
#include <benchmark/benchmark.h>

#include <chrono>

#include "pc/machine.h"

namespace {

constexpr int kBatch = 1000;

void TimerInterruptAgainstDirectHandler(benchmark::State& state) {
  pc::Machine machine;
  const pc::InterruptHandler bios = machine.vectors.Get(pc::kTimerVector);
  using Clock = std::chrono::steady_clock;
  double machineNs = 0, directNs = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) machine.FireTimerInterrupt();
    auto middle = Clock::now();
    for (int i = 0; i < kBatch; ++i) bios();  // the reference: the handler's own work only
    auto end = Clock::now();
    double throughMachine = std::chrono::duration<double, std::nano>(middle - start).count();
    machineNs += throughMachine;
    directNs += std::chrono::duration<double, std::nano>(end - middle).count();
    state.SetIterationTime(throughMachine * 1e-9);
  }
  benchmark::DoNotOptimize(machine.BiosTicks());
  const double interrupts = double(state.iterations()) * kBatch;
  state.counters["ns_per_interrupt"] = machineNs / interrupts;
  state.counters["ratio_to_direct_handler"] = directNs > 0 ? machineNs / directNs : 0;
}

BENCHMARK(TimerInterruptAgainstDirectHandler)->UseManualTime();

}  // namespace
