// The timer interrupt's two kinds of tick, each reported beside the timer period it has to fit
// in ("periodShare", 1.0 = the whole 27.46 ms) and against a reference run in the same process:
// writing the same MIDI bytes straight to the port ("vsBareBytes").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/timer/timer_tick.h"
#include "pc/machine.h"
#include "pc/mpu401.h"

namespace {

using song::TrackSetting;
using song::pattern::CellOffset;
using song::pattern::Plane;

constexpr uint16_t kPort = 0x330;
constexpr double kTimerPeriodSeconds = 32768.0 / 1193182.0;

class CountingSink : public pc::MidiByteSink {
 public:
  void Byte(uint8_t) override { ++bytes; }
  uint64_t bytes = 0;
};

class VectorServices : public pc::DosCaller {
 public:
  explicit VectorServices(pc::InterruptVectors& vectors) : vectors_(vectors) {}
  pc::DosResult Call(const pc::DosRequest& request) override {
    pc::DosResult result;
    if (request.function == pc::DosFunction::GetVector) result.handler = vectors_.Get(request.al);
    if (request.function == pc::DosFunction::SetVector) vectors_.Set(request.al, request.handler);
    return result;
  }

 private:
  pc::InterruptVectors& vectors_;
};

// A machine playing one pattern in which every track plays a new note on every row, on eight
// instruments with two starred tracks and a drum track, so the row output and the trace have
// the most to do.
struct Bench {
  Bench() : mpu(kPort, sink, Uart()), player(machine.ports), dos(machine.vectors) {
    machine.ports.Map(kPort, 2, mpu);
    header = std::make_unique<song::SongHeader>();
    header->patternCount() = 1;
    header->orderEntry(0) = 0;
    block.assign(song::pattern::kBlockBytes, 0);
    for (int t = 0; t < song::kTracks; ++t) {
      header->setting(TrackSetting::Instrument, 0, t) = t == 9 ? 0xF0 : uint8_t(t % 8);
      header->setting(TrackSetting::Velocity, 0, t) = uint8_t((t % 13 == 0 ? 0x80 : 0) | 0x64);
      header->setting(TrackSetting::Pan, 0, t) = uint8_t(t * 4);
      header->setting(TrackSetting::Reverb, 0, t) = uint8_t(t);
      for (int r = 0; r < song::kRows; ++r) {
        block[CellOffset(t, Plane::Note, r)] = uint8_t(1 + (t + r) % 96);
      }
    }
    player.song = header.get();
    player.patternBlocks[0] = block.data();
  }
  static pc::Mpu401::Behaviour Uart() {
    pc::Mpu401::Behaviour b;
    b.startsInUart = true;
    return b;
  }

  pc::Machine machine;
  CountingSink sink;
  pc::Mpu401 mpu;
  player::Player player;
  VectorServices dos;
  editor::StructureEditorState structure;
  editor::PatternEditorState pattern;
  std::unique_ptr<song::SongHeader> header;
  std::vector<uint8_t> block;
};

// Seconds per run of writing `bytes` MIDI bytes straight through the port.
double BareBytesSeconds(player::MpuPort& port, uint64_t bytes) {
  constexpr int kRuns = 2000;
  auto start = std::chrono::steady_clock::now();
  for (int run = 0; run < kRuns; ++run) {
    for (uint64_t i = 0; i < bytes; ++i) port.WriteByte(uint8_t(i & 0x7F));
  }
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / kRuns;
}

void Report(benchmark::State& state, double secondsPerTick, double referenceSeconds,
            uint64_t bytesPerTick) {
  state.counters["periodShare"] = secondsPerTick / kTimerPeriodSeconds;
  state.counters["vsBareBytes"] = secondsPerTick / referenceSeconds;
  state.counters["bytesPerTick"] = double(bytesPerTick);
}

// One timer interrupt that performs a row (speed 1): 32 note-offs and note-ons with their
// programs and controllers, the trace, the messages, the channel grid and the note meter.
void RowTickWithDisplays(benchmark::State& state) {
  Bench bench;
  editor::TimerTick timer(editor::TimerTickParts{bench.machine.memory, bench.machine.ports,
                                                 bench.dos, bench.player, bench.structure,
                                                 bench.pattern});
  timer.TimerInstall();
  bench.pattern.traceMode = 1;
  bench.player.Start({.startPosition = 0, .follow = 0, .portAddress = kPort, .gmMode = 0});
  bench.player.speed = 1;
  for (int r = 0; r < song::kRows; ++r) bench.block[CellOffset(0, Plane::Effect, r)] = 0x10;
  for (int warm = 0; warm < 64; ++warm) bench.machine.FireTimerInterrupt();

  uint64_t bytesBefore = bench.sink.bytes;
  uint64_t ticks = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    bench.machine.FireTimerInterrupt();
    ++ticks;
  }
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  uint64_t bytesPerTick = (bench.sink.bytes - bytesBefore) / (ticks ? ticks : 1);
  Report(state, elapsed.count() / double(ticks), BareBytesSeconds(bench.player.port, bytesPerTick),
         bytesPerTick);
}
BENCHMARK(RowTickWithDisplays);

// One effects tick with a pitch or volume slide running on every track; the tracks share
// channels, so the trace sends a bend or volume change for nearly every slot.
void EffectsTickAllSlides(benchmark::State& state) {
  Bench bench;
  bench.player.Start({.startPosition = 0, .follow = 0, .portAddress = kPort, .gmMode = 0});
  bench.player.Tick();  // row 0: allocation and the notes
  auto restart = [&bench] {
    for (int t = 0; t < song::kTracks; ++t) {
      player::TrackState& track = bench.player.tracks[t];
      track.bend = 0x2000;
      track.volume = 64;
      track.bendUpRate = t % 4 == 0 ? 1 : 0;
      track.bendDownRate = t % 4 == 1 ? 1 : 0;
      track.volumeUpRate = t % 4 == 2 ? 1 : 0;
      track.volumeDownRate = t % 4 == 3 ? 1 : 0;
    }
  };
  restart();
  uint64_t bytesBefore = bench.sink.bytes;
  uint64_t ticks = 0;
  double seconds = 0;
  for (auto _ : state) {
    if (ticks % 32 == 0) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
    }
    auto start = std::chrono::steady_clock::now();
    bench.player.tickCountdown = 2;
    bench.player.Tick();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++ticks;
  }
  uint64_t bytesPerTick = (bench.sink.bytes - bytesBefore) / (ticks ? ticks : 1);
  Report(state, seconds / double(ticks), BareBytesSeconds(bench.player.port, bytesPerTick),
         bytesPerTick);
}
BENCHMARK(EffectsTickAllSlides);

}  // namespace

BENCHMARK_MAIN();
