// `notewright render` of a busy 32-track soundtrack on 1, 2, 4, 8 and all cores (--jobs), beside
// the fluidsynth program rendering the same music (the soundtrack's export) with the same
// SoundFonts on one core and on as many as ours; each a whole child process, its time and peak
// memory from the kernel. The renders are compared sample by sample, cut to the same frame
// count: ours on N cores against ours on one (and theirs against theirs). Then one SoundFont
// against the list of two, on both sides.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <thread>

#include "bench/cli/render_runs.h"
#include "pc/sound/synth/sound_fonts.h"

namespace {

using namespace bench;
namespace fs = std::filesystem;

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

// `render_cores once`: one run of each on one and two cores, the smoke run of the test command.
int main(int argc, char** argv) {
  const bool once = argc > 1 && std::string(argv[1]) == "once";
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
  const int kRuns = once ? 1 : 3;
  auto theirs = [&](int cores, const std::vector<std::string>& fonts, const fs::path& wav,
                    bool samplesWhenSelected = false) {
    std::vector<std::string> command = {"fluidsynth", "-ni", "-q",   "-F",
                                        wav.string(), "-r",  "48000"};
    command.insert(command.end(), {"-o", "synth.cpu-cores=" + std::to_string(cores)});
    if (samplesWhenSelected) {
      command.insert(command.end(), {"-o", "synth.dynamic-sample-loading=1"});
    }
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
  // Ours reads only the samples of the tones the song selects; the fluidsynth program can be
  // told to do the same, which is said beside the plain reference.
  const ChildRun lazy = theirs(1, pair, dir / "theirs_lazy.wav", true);
  if (lazy.ok) {
    std::printf(
        "  (fluidsynth -F -o synth.dynamic-sample-loading=1, one core: %.2f s, peak %.0f MB)\n",
        lazy.seconds, double(lazy.peakKb) / 1024);
  }
  int failures = 0;
  const std::vector<int> coreCounts =
      once ? std::vector<int>{1, 2} : std::vector<int>{1, 2, 4, 8, all};
  for (int cores : coreCounts) {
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

  std::printf(
      "One SoundFont against the list of two: ours on its default threads, fluidsynth -F on "
      "one:\n");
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
    ChildRun cli = theirs(1, c.loaded, dir / "fonts_theirs.wav");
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
