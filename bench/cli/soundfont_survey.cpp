// Debian's SoundFonts as the embedded synthesizer's sound, for the README's table: how much of
// the General MIDI set and of the AWE32's GS set (its 189 tones and 9 drum sets) each holds
// exactly, how long the editor's load of all its samples takes in this process and what it
// adds to the resident memory, and `notewright render` of the busy 32-track soundtrack with it
// (a child process: time and peak memory).
// A SoundFont that is not installed is skipped.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "bench/cli/render_runs.h"
#include "pc/sound/synth/embedded_synth.h"
#include "song/instrument_tables.h"

namespace {

using namespace bench;

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("soundfont_survey_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path trk = dir / "BUSY32.TRK";
  {
    std::vector<uint8_t> bytes = Busy32();
    std::ofstream(trk, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const std::string sf2 = "/usr/share/sounds/sf2/", sf3 = "/usr/share/sounds/sf3/";
  const struct {
    const char* package;
    std::string setting;  // NOTEWRIGHT_SOUNDFONT; "" for the default
  } candidates[] = {
      {"fluid-soundfont-gm + -gs (default)", ""},
      {"fluid-soundfont-gm alone", sf2 + "FluidR3_GM.sf2"},
      {"musescore-general-soundfont-lossless", sf2 + "MuseScore_General_Full.sf2"},
      {"  the same over FluidR3 GS + GM",
       sf2 + "MuseScore_General_Full.sf2:" + sf2 + "FluidR3_GS.sf2:" + sf2 + "FluidR3_GM.sf2"},
      {"musescore-general-soundfont (sf3)", sf3 + "MuseScore_General_Full.sf3"},
      {"timgm6mb-soundfont", sf2 + "TimGM6mb.sf2"},
      {"fluidr3mono-gm-soundfont (sf3)", sf3 + "FluidR3Mono_GM.sf3"},
  };
  // The renders first, each a child: a child started from this process begins its peak at
  // this process's resident size, which the loads below raise.
  std::vector<ChildRun> renders;
  for (const auto& c : candidates) {
    std::vector<std::string> environment;
    if (!c.setting.empty()) environment.push_back("NOTEWRIGHT_SOUNDFONT=" + c.setting);
    renders.push_back(Best(
        2, {NOTEWRIGHT_BINARY, "render", trk.string(), (dir / "out.wav").string()}, environment));
  }
  std::printf("%-38s %9s %7s %8s %7s %9s %9s %9s\n", "SoundFont", "size MB", "GM+kit", "GS tones",
              "GS sets", "load s", "+RSS MB", "render s / peak MB");
  for (const auto& c : candidates) {
    double megabytes = 0;
    bool present = true;
    for (const std::string& font : pc::SoundFontList(c.setting)) {
      std::error_code ec;
      auto size = fs::file_size(font, ec);
      if (ec) present = false;
      megabytes += double(size) / 1e6;
    }
    if (!present) {
      std::printf("%-38s not installed\n", c.package);
      continue;
    }
    const ChildRun& render = renders[size_t(&c - candidates)];
    const long before = ResidentKb();
    auto start = Clock::now();
    pc::SynthOptions options;
    options.soundFont = c.setting;
    auto synth = std::make_unique<pc::EmbeddedSynth>(options);
    const bool ready = synth->WaitLoaded();
    const double loadSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long added = ResidentKb() - before;
    if (!ready) {
      std::printf("%-38s does not load: %s\n", c.package, synth->Error().c_str());
      continue;
    }
    const pc::PresetMap& presets = synth->Presets();
    int gm = presets.SoundFontOf(pc::PresetMap::kDrumBank, 0) >= 0 ? 1 : 0;
    for (int program = 0; program < 128; ++program) gm += presets.SoundFontOf(0, program) >= 0;
    int tones = 0, sets = 0;
    for (const auto& tone : song::kGsInstrumentTable) {
      tones += presets.SoundFontOf(tone.bank, tone.program) >= 0;
    }
    for (uint8_t program : song::kDrumSetPrograms) {
      sets += presets.SoundFontOf(pc::PresetMap::kDrumBank, program) >= 0;
    }
    synth.reset();
    malloc_trim(0);  // what the next one adds, not what this one left
    std::printf("%-38s %9.1f %3d/129 %4d/189 %5d/9 %9.2f %9.0f %9.2f / %.0f\n", c.package,
                megabytes, gm, tones, sets, loadSeconds, double(added) / 1024,
                render.ok ? render.seconds : -1.0, double(render.peakKb) / 1024);
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
