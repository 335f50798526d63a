// `notewright render` of a busy 32-track soundtrack on 1, 2, 4 and all cores (--jobs), beside
// the fluidsynth program rendering the same music (the soundtrack's export) with the same
// SoundFonts on one core and on as many as ours; each a whole child process, its time and peak
// memory from the kernel. The renders are compared sample by sample, cut to the same frame
// count: ours on N cores against ours on one (and theirs against theirs). Then one SoundFont
// against the list of two, on both sides.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/sound/synth/sound_fonts.h"
#include "song/pattern_codec.h"
#include "song/soundtrack.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Four patterns of 32 tracks, a note on every row of every track at speed 6 (about 42 s):
// 28 melodic tracks on 14 instruments of the GS set, four on the standard drum set.
std::vector<uint8_t> Busy32() {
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

ChildRun Run(std::vector<std::string> arguments, const std::vector<std::string>& environment = {}) {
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
ChildRun Best(int times, const std::vector<std::string>& arguments,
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
std::vector<int16_t> Samples(const fs::path& path) {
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

// The largest difference of two renders over their common length, in dBFS ("identical").
std::string Difference(const fs::path& a, const fs::path& b) {
  std::vector<int16_t> x = Samples(a), y = Samples(b);
  size_t n = std::min(x.size(), y.size());
  int worst = 0;
  for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(x[i]) - int(y[i])));
  char text[64];
  if (worst == 0) {
    std::snprintf(text, sizeof text, "identical over %zu frames", n / 2);
  } else {
    std::snprintf(text, sizeof text, "peak difference %.1f dBFS over %zu frames",
                  20 * std::log10(worst / 32768.0), n / 2);
  }
  return text;
}

double Frames(const fs::path& wav) {
  return double(Samples(wav).size() / 2);
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("render_cores_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path trk = dir / "BUSY32.TRK", mid = dir / "busy32.mid";
  {
    std::vector<uint8_t> bytes = Busy32();
    std::ofstream(trk, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const std::string tool = NOTEWRIGHT_BINARY;
  if (!Run({tool, "export", trk.string(), mid.string()}).ok) {
    std::printf("the export failed\n");
    return 1;
  }
  const int all = int(std::max(1u, std::thread::hardware_concurrency()));
  constexpr int kRuns = 3;
  auto theirs = [&](int cores, const std::vector<std::string>& fonts, const fs::path& wav) {
    std::vector<std::string> command = {
        "fluidsynth", "-ni",        "-q",
        "-F",         wav.string(), "-r",
        "48000",      "-o",         "synth.cpu-cores=" + std::to_string(cores)};
    command.insert(command.end(), fonts.begin(), fonts.end());
    command.push_back(mid.string());
    return Best(kRuns, command);
  };
  const std::vector<std::string> pair = {pc::kGmSoundFont, pc::kGsSoundFont};
  const ChildRun reference = theirs(1, pair, dir / "theirs1.wav");
  if (!reference.ok) {
    std::printf("the fluidsynth program failed (not installed?)\n");
    return 1;
  }
  const double theirFrames = Frames(dir / "theirs1.wav");
  std::printf(
      "32 busy tracks, %.1f s of music. Reference: fluidsynth -F of its export, one core, GM + "
      "GS SoundFonts: %.2f s, peak %.0f MB, %.0f frames.\n"
      "Ratios are of the time per frame rendered (ours goes on through the release and the "
      "reverb's tail); best of %d runs each.\n",
      theirFrames / 48000, reference.seconds, double(reference.peakKb) / 1024, theirFrames, kRuns);
  int failures = 0;
  for (int cores : {1, 2, 4, all}) {
    const fs::path ours = dir / ("ours" + std::to_string(cores) + ".wav");
    const fs::path fluid = dir / ("theirs" + std::to_string(cores) + ".wav");
    ChildRun mine =
        Best(kRuns, {tool, "render", "--jobs", std::to_string(cores), trk.string(), ours.string()});
    ChildRun cli = cores == 1 ? reference : theirs(cores, pair, fluid);
    if (!mine.ok || !cli.ok) {
      std::printf("  %2d cores: a render failed\n", cores);
      ++failures;
      continue;
    }
    const double perFrame = mine.seconds / Frames(ours);
    std::printf(
        "  %2d cores: ours %.2f s (%.0f frames, peak %.0f MB): %.2f x fluidsynth -F on one core, "
        "%.2f x fluidsynth -F on %d; ours %s against ours on one core; theirs %s\n",
        cores, mine.seconds, Frames(ours), double(mine.peakKb) / 1024,
        perFrame / (reference.seconds / theirFrames),
        perFrame / (cli.seconds / Frames(cores == 1 ? dir / "theirs1.wav" : fluid)), cores,
        Difference(dir / "ours1.wav", ours).c_str(),
        Difference(dir / "theirs1.wav", cores == 1 ? dir / "theirs1.wav" : fluid).c_str());
  }

  std::printf("One SoundFont against the list of two, %d cores:\n", all);
  struct FontCase {
    const char* what;
    std::string setting;              // NOTEWRIGHT_SOUNDFONT, the first winning
    std::vector<std::string> loaded;  // fluidsynth's arguments, the last on top
  };
  const FontCase cases[] = {
      {"FluidR3 GM alone", pc::kGmSoundFont, {pc::kGmSoundFont}},
      {"FluidR3 GS:GM", std::string(pc::kGsSoundFont) + ":" + pc::kGmSoundFont, pair},
  };
  for (const FontCase& c : cases) {
    ChildRun mine = Best(kRuns, {tool, "render", trk.string(), (dir / "fonts.wav").string()},
                         {"NOTEWRIGHT_SOUNDFONT=" + c.setting});
    ChildRun cli = theirs(all, c.loaded, dir / "fonts_theirs.wav");
    if (!mine.ok || !cli.ok) {
      std::printf("  %s: a render failed\n", c.what);
      ++failures;
      continue;
    }
    std::printf(
        "  %-17s ours %.2f s, peak %.0f MB; fluidsynth -F %.2f s, peak %.0f MB; time per frame "
        "%.2f x theirs\n",
        c.what, mine.seconds, double(mine.peakKb) / 1024, cli.seconds, double(cli.peakKb) / 1024,
        (mine.seconds / Frames(dir / "fonts.wav")) /
            (cli.seconds / Frames(dir / "fonts_theirs.wav")));
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return failures == 0 ? 0 : 1;
}
