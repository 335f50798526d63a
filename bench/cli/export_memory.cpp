// Peak memory of export and render over 1, 2, 4 and 8 loops of a looping song (a tool that
// streams stays flat; one that keeps the whole run grows with the loops), and the export of the
// largest soundtrack (64 patterns of 32 busy tracks) beside copying the file it writes. Each
// run is a child process of the built tool; its peak resident size comes from the kernel.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "render_runs.h"
#include "song/pattern_codec.h"
#include "song/soundtrack.h"

using bench::ChildRun;
using bench::Run;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// `patterns` patterns of `tracks` busy tracks at `speed` ticks a row, then a Go-to back to
// entry 0 (looping) or a Stop.
std::vector<uint8_t> Soundtrack(int patterns, int tracks, int speed, bool looping) {
  pc::Machine machine;
  song::Soundtrack fresh;
  song::NewSong(fresh, machine.dos, {});
  song::SongHeader& header = fresh.header;
  header.patternCount() = uint8_t(patterns);
  std::mt19937 rng(11);
  using song::pattern::CellOffset;
  using song::pattern::Plane;
  std::vector<uint8_t> file;
  std::array<uint8_t, song::kMaxPatternCodeBytes> code;
  std::vector<std::array<uint8_t, song::pattern::kBlockBytes>> blocks(
      static_cast<size_t>(patterns));
  for (int p = 0; p < patterns; ++p) {
    header.orderEntry(p) = uint8_t(p);
    for (int t = 0; t < tracks; ++t) {
      header.setting(song::TrackSetting::Instrument, p, t) = uint8_t(t * 4 % 128);
      for (int r = 0; r < song::kRows; ++r) {
        blocks[p][CellOffset(t, Plane::Note, r)] = uint8_t(37 + rng() % 48);
        if (rng() % 4 == 0) {
          blocks[p][CellOffset(t, Plane::Effect, r)] = uint8_t(2 + rng() % 4);
          blocks[p][CellOffset(t, Plane::Parameter, r)] = uint8_t(rng() % 128);
        }
      }
    }
    blocks[p][CellOffset(0, Plane::Effect, 0)] = uint8_t(speed << 4);
  }
  header.orderEntry(patterns) = looping ? song::kOrderGoTo : song::kOrderStop;
  header.orderTranspose(patterns) = 0;
  file.assign(header.bytes.begin(), header.bytes.end());
  for (const auto& block : blocks) {
    size_t length = song::CompressPattern(block, code);
    file.insert(file.end(), code.begin(), code.begin() + long(length));
  }
  return file;
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("export_memory_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path looping = dir / "LOOPING.TRK", largest = dir / "LARGEST.TRK";
  Write(looping, Soundtrack(8, 32, 1, true));
  Write(largest, Soundtrack(song::kPatterns, 32, 6, false));
  const std::string tool = NOTEWRIGHT_BINARY;
  int failures = 0;

  std::printf("peak memory of a looping song (8 patterns of 32 busy tracks), by loops:\n");
  for (const char* command : {"export", "render"}) {
    long first = 0;
    for (int loops : {1, 2, 4, 8}) {
      fs::path out = dir / (std::string(command) == "export" ? "out.mid" : "out.wav");
      ChildRun run =
          Run({tool, command, looping.string(), out.string(), "--loops", std::to_string(loops)});
      if (!run.ok) {
        std::printf("  %s --loops %d failed\n", command, loops);
        ++failures;
        continue;
      }
      if (loops == 1) first = run.peakKb;
      std::printf(
          "  %-6s --loops %d: peak %7.1f MB, %5.2f x the peak of one loop (output %.1f MB)\n",
          command, loops, double(run.peakKb) / 1024,
          first ? double(run.peakKb) / double(first) : 0.0, double(fs::file_size(out)) / 1e6);
    }
  }

  // The largest export several times: a shared machine's other work makes single runs vary by
  // tens of milliseconds, so the best and the median are both said. Each run writes a new file,
  // as an export usually does.
  const fs::path copy = dir / "copy.mid";
  constexpr int kRuns = 7;
  std::vector<double> seconds;
  long peakKb = 0;
  uintmax_t midiBytes = 0;
  double copySeconds = 1e9;
  for (int i = 0; i < kRuns; ++i) {
    const fs::path midi = dir / ("largest" + std::to_string(i) + ".mid");
    ChildRun run = Run({tool, "export", largest.string(), midi.string()});
    if (!run.ok) {
      std::printf("export of the largest soundtrack failed\n");
      ++failures;
      break;
    }
    seconds.push_back(run.seconds);
    peakKb = std::max(peakKb, run.peakKb);
    midiBytes = fs::file_size(midi);
    auto start = Clock::now();
    fs::copy_file(midi, copy, fs::copy_options::overwrite_existing);
    copySeconds =
        std::min(copySeconds, std::chrono::duration<double>(Clock::now() - start).count());
  }
  if (seconds.size() == kRuns) {
    std::sort(seconds.begin(), seconds.end());
    const double best = seconds.front(), median = seconds[kRuns / 2];
    std::printf(
        "export of the largest soundtrack (64 patterns of 32 busy tracks): %.1f MB of MIDI in "
        "%.3f s at best, %.3f s median of %d runs (goal: under 0.1 s), peak %.1f MB (%.1f bytes "
        "per byte written); the median %.0f x the best copy of its output\n",
        double(midiBytes) / 1e6, best, median, kRuns, double(peakKb) / 1024,
        double(peakKb) * 1024 / double(midiBytes), median / copySeconds);
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return failures == 0 ? 0 : 1;
}
