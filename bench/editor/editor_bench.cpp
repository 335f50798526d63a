// The main screen's two views as the timer interrupt redraws them while the music plays, beside
// the timer period they must leave room in ("periodShare", 1.0 = the whole 27.46 ms), and
// against a reference in the same process: copying the same rows of cells into the text page
// ("vsRowCopy"), the least any redraw of them could cost. Then the cost of journalling one note
// entry and of undoing a pattern clear, beside one frame at 60 Hz ("frameShare", 1.0 = a frame),
// and a note entry with the undo history full beside one with it empty.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/busy_editor.h"
#include "editor/editor.h"
#include "editor/pattern/pattern_view.h"
#include "editor/playback.h"
#include "editor/session/startup.h"
#include "editor/structure/main_screen.h"
#include "pc/dos_api/dos_calls.h"
#include "pc/mpu401.h"

namespace {

using editor::EditAction;
using editor::Editor;

constexpr double kTimerPeriodSeconds = 32768.0 / 1193182.0;
// The structure lines (rows 6 to 13) and the pattern area (rows 18 to 42).
constexpr int kRedrawnRows = 8 + 25;

// An editor playing the busy pattern, its structure full of entries, on the pattern editor's
// screen.
struct PlayingEditor : bench::BusyEditor {
  PlayingEditor() {
    editor.structure.orderTop = 20;
    editor::StartPlayback(editor, 24);
    for (int i = 0; i < 50; ++i) editor.player.Tick();
  }
};

void BM_RedrawBothViews(benchmark::State& state) {
  PlayingEditor rig;
  for (auto _ : state) {
    editor::DrawStructureView(rig.editor);
    editor::DrawPatternView(rig.editor);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RedrawBothViews);

void BM_CopyTheSameRows(benchmark::State& state) {
  PlayingEditor rig;
  std::vector<uint8_t> rows(kRedrawnRows * 160, 0x07);
  uint8_t* page = rig.machine.memory.At(pc::kTextSegment);
  for (auto _ : state) {
    std::memcpy(page + 6 * 160, rows.data(), 8 * 160);
    std::memcpy(page + 18 * 160, rows.data() + 8 * 160, 25 * 160);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyTheSameRows);

// Seconds per call of `work`, measured over enough calls to be steady.
template <class Work>
double SecondsPerCall(Work&& work) {
  constexpr int kCalls = 20000;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) work();
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / kCalls;
}

void BM_RedrawBesideTheTick(benchmark::State& state) {
  PlayingEditor rig;
  std::vector<uint8_t> rows(kRedrawnRows * 160, 0x07);
  uint8_t* page = rig.machine.memory.At(pc::kTextSegment);
  double redraw = 0, copy = 0;
  for (auto _ : state) {
    redraw = SecondsPerCall([&] {
      editor::DrawStructureView(rig.editor);
      editor::DrawPatternView(rig.editor);
    });
    copy = SecondsPerCall([&] {
      std::memcpy(page + 6 * 160, rows.data(), 8 * 160);
      std::memcpy(page + 18 * 160, rows.data() + 8 * 160, 25 * 160);
      benchmark::ClobberMemory();
    });
  }
  state.counters["periodShare"] = redraw / kTimerPeriodSeconds;
  state.counters["vsRowCopy"] = redraw / copy;
  state.counters["redrawUs"] = redraw * 1e6;
}
BENCHMARK(BM_RedrawBesideTheTick)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr double kFrameSeconds = 1.0 / 60;

// An editor with its journal running in a scratch state directory and three patterns.
struct JournallingEditor {
  explicit JournallingEditor(const std::string& state) : mpu(0x330, bytes), editor(machine(state)) {
    machine_->ports.Map(0x330, 2, mpu);
    pc::dos::Resize(machine_->dos, machine_->dos.PspSegment(),
                    machine_->dos.Config().imageParagraphs);
    editor::SetupTextScreen(editor);
    editor::NewSong(editor);
    editor.journal.Start();
    for (int p = 0; p < 3; ++p) editor.edits.AllocatePattern(editor.toolkit.Guard());
  }
  pc::Machine& machine(const std::string& state) {
    pc::MachineConfig config = bench::QuietMachine();
    config.dos.environment = {"XDG_STATE_HOME=" + state};
    machine_ = std::make_unique<pc::Machine>(config);
    return *machine_;
  }
  std::unique_ptr<pc::Machine> machine_;
  bench::NullBytes bytes;
  pc::Mpu401 mpu;
  Editor editor;
};

std::string ScratchState() {
  return (std::filesystem::temp_directory_path() / ("nw-bench-" + std::to_string(getpid())))
      .string();
}

// One note typed: the cell changed through the door, the undo step recorded and the journal's
// record written to its file.
void BM_NoteEntryJournalled(benchmark::State& state) {
  std::string scratch = ScratchState();
  {
    JournallingEditor rig(scratch);
    uint32_t typed = 0;
    for (auto _ : state) {
      // Every note differs from the one it replaces, so every entry is a change to record.
      int row = int(typed % 64);
      rig.editor.edits.BeginAction(EditAction::Note);
      rig.editor.edits.SetNote(0, 0, row, uint8_t(1 + (typed / 64 + row) % 96));
      rig.editor.edits.EndAction();
      ++typed;
    }
    state.counters["frameShare"] = benchmark::Counter(
        kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_NoteEntryJournalled);

// A note entry with the undo history at its cap, beside the same entry with the history
// nearly empty ("vsEmptyHistory", 1.0 = the same cost): at the cap every entry also drops the
// oldest step, which must not cost more the more steps the history holds.
void BM_NoteEntryHistoryFull(benchmark::State& state) {
  std::string scratch = ScratchState();
  {
    JournallingEditor rig(scratch);
    uint32_t typed = 0;
    auto enterNote = [&] {
      int row = int(typed % 64);
      rig.editor.edits.BeginAction(EditAction::Note);
      rig.editor.edits.SetNote(0, 0, row, uint8_t(1 + (typed / 64 + row) % 96));
      rig.editor.edits.EndAction();
      ++typed;
    };
    double empty = 0, full = 0;
    size_t steps = 0;
    for (auto _ : state) {
      empty = SecondsPerCall(enterNote);
      // Notes until the cap makes the history stop growing.
      for (size_t before = 0; rig.editor.history.Steps() > before;) {
        before = rig.editor.history.Steps();
        enterNote();
      }
      steps = rig.editor.history.Steps();
      full = SecondsPerCall(enterNote);
    }
    state.counters["vsEmptyHistory"] = full / empty;
    state.counters["fullUs"] = full * 1e6;
    state.counters["emptyUs"] = empty * 1e6;
    state.counters["stepsKept"] = double(steps);
  }
  std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_NoteEntryHistoryFull)->Iterations(1)->Unit(benchmark::kMillisecond);

// A whole pattern cleared and the clear undone: 6144 bytes back through the door, journalled.
void BM_UndoPatternClear(benchmark::State& state) {
  std::string scratch = ScratchState();
  {
    JournallingEditor rig(scratch);
    for (int t = 0; t < song::kTracks; ++t)
      for (int r = 0; r < song::kRows; ++r) rig.editor.edits.SetCell(1, t, r, {0x12, 0x34, 49});
    for (auto _ : state) {
      state.PauseTiming();
      rig.editor.edits.BeginAction(EditAction::PatternCleared);
      for (int t = 0; t < song::kTracks; ++t)
        for (int r = 0; r < song::kRows; ++r) rig.editor.edits.SetCell(1, t, r, {});
      rig.editor.edits.EndAction();
      state.ResumeTiming();
      EditAction action;
      rig.editor.history.Undo(action);
    }
    state.counters["frameShare"] = benchmark::Counter(
        kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_UndoPatternClear);

}  // namespace

BENCHMARK_MAIN();
