// What the render benchmarks share: the busy 32-track soundtrack, child processes timed with
// their peak memory, and the samples of the WAV files they write.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "song/pattern_codec.h"
#include "song/soundtrack.h"

extern char** environ;

namespace bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Four patterns of 32 tracks, a note on every row of every track at speed 6 (about 42 s):
// 28 melodic tracks on 14 instruments of the GS set, four on the standard drum set.
inline std::vector<uint8_t> Busy32() {
  pc::Machine machine;
  song::Soundtrack fresh;
  song::NewSong(fresh, machine.dos, {});
  song::SongHeader& header = fresh.header;
  constexpr int kPatterns = 4;
  header.patternCount() = kPatterns;
  std::mt19937 rng(32);
  using song::pattern::CellOffset;
  using song::pattern::Plane;
  std::array<uint8_t, song::kMaxPatternCodeBytes> code;
  std::vector<std::array<uint8_t, song::pattern::kBlockBytes>> blocks(kPatterns);
  for (int p = 0; p < kPatterns; ++p) {
    header.orderEntry(p) = uint8_t(p);
    for (int t = 0; t < 32; ++t) {
      const bool drums = t >= 28;
      header.setting(song::TrackSetting::Instrument, p, t) = drums ? 0xF0 : uint8_t(t / 2 * 13);
      header.setting(song::TrackSetting::Reverb, p, t) = 0x40;
      header.setting(song::TrackSetting::Chorus, p, t) = 0x20;
      for (int r = 0; r < song::kRows; ++r) {
        blocks[p][CellOffset(t, Plane::Note, r)] =
            uint8_t(drums ? 36 + rng() % 12 : 37 + rng() % 48);
      }
    }
  }
  header.orderEntry(kPatterns) = song::kOrderStop;
  std::vector<uint8_t> file(header.bytes.begin(), header.bytes.end());
  for (const auto& block : blocks) {
    size_t length = song::CompressPattern(block, code);
    file.insert(file.end(), code.begin(), code.begin() + long(length));
  }
  return file;
}

struct ChildRun {
  bool ok = false;
  long peakKb = 0;
  double seconds = 0;
};

inline ChildRun Run(std::vector<std::string> arguments,
                    const std::vector<std::string>& environment = {}) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = environment;
  for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  auto start = Clock::now();
  pid_t child = 0;
  int spawned = posix_spawnp(&child, argv[0], &quiet, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peakKb = usage.ru_maxrss;
  return run;
}

// The best of `times` runs (a shared machine's other work only ever adds), with its peak.
inline ChildRun Best(int times, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment = {}) {
  ChildRun best;
  for (int i = 0; i < times; ++i) {
    ChildRun run = Run(arguments, environment);
    if (!run.ok) return run;
    if (!best.ok || run.seconds < best.seconds) best = run;
  }
  return best;
}

// The 16-bit samples of a WAV file's data chunk (both channels).
inline std::vector<int16_t> Samples(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples;
  for (size_t at = 12; at + 8 <= file.size();) {
    uint32_t size = 0;
    std::memcpy(&size, &file[at + 4], 4);
    if (std::memcmp(&file[at], "data", 4) == 0) {
      size = uint32_t(std::min<size_t>(size, file.size() - at - 8));
      samples.resize(size / 2);
      std::memcpy(samples.data(), &file[at + 8], samples.size() * 2);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

}  // namespace bench
