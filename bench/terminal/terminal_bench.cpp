// The terminal's share of the editor's work, in bytes and writes rather than time:
//
//   build/bench/terminal/terminal_bench [seconds]
//
// 1. Bytes sent to the terminal per played row, with the main screen's two views (the
//    structure lines and the pattern area) redrawn by the timer interrupt as the music plays,
//    beside a full repaint of the same screen ("vsFullRepaint": 1.0 = every row costs a whole
//    page), in 24-bit colour and in the 256-colour palette.
// 2. The terminal front-end itself on a pseudo-terminal, waiting for a key at the main screen
//    with nothing changing for `seconds` (5 by default): its writes per second (the goal is 0),
//    the share of a core its waiting thread spends, and the bytes of its first frame, for
//    scale.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/busy_editor.h"
#include "editor/editor.h"
#include "editor/pattern/pattern_view.h"
#include "editor/playback.h"
#include "editor/session/startup.h"
#include "editor/structure/main_screen.h"
#include "pc/dos_api/dos_calls.h"
#include "pc/mpu401.h"
#include "pc/render/renderer.h"
#include "pc/term/cell_painter.h"
#include "pc/term/terminal_frontend.h"

namespace {

using editor::Editor;

// An editor at its main screen with the busy pattern and a long order list, as the editor's
// own bench plays it.
using MainScreenEditor = bench::BusyEditor;

size_t Paint(pc::CellPainter& painter, const pc::Machine& machine, std::string& out) {
  pc::DisplaySnapshot snapshot = pc::TakeSnapshot(machine.video);
  std::vector<pc::TerminalCell> cells;
  const int rows = pc::TerminalCellsOf(snapshot, true, cells);
  out.clear();
  painter.Paint(cells, rows, pc::CursorOf(snapshot.state), out);
  return out.size();
}

void BytesPerPlayedRow(pc::TerminalColours colours, const char* name) {
  MainScreenEditor rig;
  pc::CellPainter painter(colours);
  std::string out;
  const size_t full = Paint(painter, rig.machine, out);
  editor::StartPlayback(rig.editor, 24);
  constexpr int kRows = 128;
  size_t total = 0, peak = 0;
  for (int played = 0; played < kRows; ++played) {
    const uint16_t row = rig.editor.player.row;
    for (int ticks = 0; ticks < 64 && rig.editor.player.row == row; ++ticks) {
      rig.editor.player.Tick();
    }
    editor::DrawStructureView(rig.editor);
    editor::DrawPatternView(rig.editor);
    const size_t bytes = Paint(painter, rig.machine, out);
    total += bytes;
    peak = std::max(peak, bytes);
  }
  const double perRow = double(total) / kRows;
  // The peak beside the mean: the rows where the views scroll cost the most.
  std::printf(
      "%-20s bytesPerRow %6.0f  peakRow %5zu  fullRepaint %6zu  vsFullRepaint %.3f  "
      "peakVsFullRepaint %.3f\n",
      name, perRow, peak, full, perRow / double(full), double(peak) / double(full));
}

// The CPU time of the calling thread: the front-end's wait, beside the wall clock.
double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The front-end waiting at a still main screen on a pseudo-terminal whose other side is read
// away, as a terminal emulator would.
bool IdleWrites(double seconds) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::fprintf(stderr, "terminal_bench: no pseudo-terminal\n");
    return false;
  }
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) {
    std::fprintf(stderr, "terminal_bench: cannot open the pseudo-terminal's side\n");
    return false;
  }
  std::atomic<bool> reading{true};
  std::thread reader([&] {
    char buffer[65536];
    while (reading) {
      pollfd wait{master, POLLIN, 0};
      if (::poll(&wait, 1, 50) > 0 && ::read(master, buffer, sizeof buffer) <= 0) break;
    }
  });
  {
    MainScreenEditor rig;
    pc::TerminalFrontend frontend(rig.machine, slave, slave);
    std::string error;
    if (!frontend.Open(error)) {
      std::fprintf(stderr, "terminal_bench: %s\n", error.c_str());
      reading = false;
      reader.join();
      return false;
    }
    // The first frame (the whole page) goes out before the measured stretch.
    frontend.PresentNow();
    const uint64_t firstBytes = frontend.BytesWritten();
    const uint64_t writesBefore = frontend.Writes();
    std::thread closer([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      rig.machine.WithLock([&] { rig.machine.RequestClose(); });
    });
    const double cpuBefore = ThreadCpuSeconds();
    frontend.WaitForKey(rig.machine);
    const double cpu = ThreadCpuSeconds() - cpuBefore;
    closer.join();
    const uint64_t writes = frontend.Writes() - writesBefore;
    std::printf(
        "idle at the main screen  writesPerSecond %.2f  (goal 0; %llu in %.1f s)  "
        "cpuShare %.4f %%  firstFrameBytes %llu\n",
        double(writes) / seconds, static_cast<unsigned long long>(writes), seconds,
        100.0 * cpu / seconds, static_cast<unsigned long long>(firstBytes));
  }
  reading = false;
  reader.join();
  ::close(slave);
  ::close(master);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: terminal_bench [seconds]\n");
    return 2;
  }
  BytesPerPlayedRow(pc::TerminalColours::Direct, "24-bit colour");
  BytesPerPlayedRow(pc::TerminalColours::Palette256, "256-colour palette");
  return IdleWrites(seconds) ? 0 : 1;
}
