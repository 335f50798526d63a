// Idle means idle. Under a real X server (no window manager needed):
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/idle/idle_bench [seconds]
//
// 1. The editor as the program runs it (window, timer thread, embedded synthesizer, audio
//    device, journal), at its main screen with nothing playing: the share of one core that the
//    whole process spends, every thread counted from /proc (schedstat, in ns), over `seconds`
//    (30 by default); beside it the reference, a bare SDL window of the same size waiting for
//    its events in this process, and the ratio of the two. The goal is at most 0.1 % of a core.
// 2. Key to first sample: a note sent the way the editor's preview sends it (and one stamped
//    like a timer tick's row) after 10 s of silence, which puts the audio output to sleep,
//    against the same note while the output runs; the time from the send to the first sample
//    of the note leaving the callback. The sleeping output may be later by at most one audio
//    buffer plus one 64-frame block. The preview's note is the key's: it plays at the next
//    block. A row's note plays the synthesizer's fixed latency (50 ms) after its tick; on SDL's
//    dummy driver, whose clock runs some percent fast, the running output's figure for it
//    comes out early by however far the driver has run ahead, so there the 50 ms is the mark.
#include <SDL.h>
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "editor/editor.h"
#include "editor/session/startup.h"
#include "pc/host/run.h"
#include "pc/machine.h"
#include "pc/sdl/audio_out.h"
#include "pc/sound/synth/embedded_synth.h"

namespace {

using namespace std::chrono_literals;

// --- CPU time of every thread of this process, from /proc.
struct ThreadTime {
  std::string name;
  int64_t ns = 0;
  long switches = 0;  // voluntary context switches: how often the thread woke
};

std::string ReadWord(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  std::getline(in, word);
  return word;
}

std::map<int, ThreadTime> Threads() {
  std::map<int, ThreadTime> threads;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return threads;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string base = std::string("/proc/self/task/") + entry->d_name;
    ThreadTime t;
    t.name = ReadWord(base + "/comm");
    std::ifstream schedstat(base + "/schedstat");
    schedstat >> t.ns;
    std::ifstream status(base + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) t.switches = std::stol(line.substr(24));
    }
    threads[std::atoi(entry->d_name)] = t;
  }
  closedir(dir);
  return threads;
}

int64_t TotalNs(const std::map<int, ThreadTime>& threads) {
  int64_t total = 0;
  for (const auto& [id, t] : threads) total += t.ns;
  return total;
}

struct Share {
  double coreShare = 0;  // CPU seconds per wall second
  std::vector<std::string> lines;
};

// The process's share of a core over `seconds` from now, with each thread's part.
Share MeasureProcess(double seconds) {
  const auto before = Threads();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto after = Threads();
  Share share;
  share.coreShare = double(TotalNs(after) - TotalNs(before)) / 1e9 / wall;
  for (const auto& [id, t] : after) {
    auto was = before.find(id);
    const int64_t ns = t.ns - (was == before.end() ? 0 : was->second.ns);
    const long wakes = t.switches - (was == before.end() ? 0 : was->second.switches);
    char line[160];
    std::snprintf(line, sizeof line, "    %-16s %8.4f %%  %7.1f wake-ups/s", t.name.c_str(),
                  100.0 * double(ns) / 1e9 / wall, double(wakes) / wall);
    share.lines.push_back(line);
  }
  return share;
}

// --- 1. The editor at its main screen.
std::atomic<pc::Machine*> running{nullptr};

int EditorMain(pc::Machine& machine) {
  running = &machine;
  editor::Editor editor(machine);
  editor::Startup(editor);
}

void Press(const pc::BiosKey& key) {
  pc::Machine& machine = *running.load();
  machine.WithLock([&] { machine.keyboard.Push(key); });
}

Share EditorIdle(double seconds) {
  namespace fs = std::filesystem;
  const fs::path directory = fs::temp_directory_path() / ("nw-idle-" + std::to_string(getpid()));
  fs::create_directories(directory / "state");
  const fs::path before = fs::current_path();
  fs::current_path(directory);
  setenv("XDG_STATE_HOME", (directory / "state").c_str(), 1);
  unsetenv("NOTEWRIGHT_DRIVE");
  Share share;
  std::thread user([&] {
    while (!running.load()) std::this_thread::sleep_for(10ms);
    Press({' ', 0x39});  // past the splash picture
    // The SoundFonts load, the screen settles, the synthesizer's silence reaches a second.
    std::this_thread::sleep_for(5s);
    share = MeasureProcess(seconds);
    Press({0x00, 0x2D});  // Alt+X
  });
  char name[] = "notewright", port[] = "/MIDI330";
  char* argv[] = {name, port, nullptr};
  pc::ProgramInfo info{"notewright", &EditorMain, 0x1A00};
  pc::RunProgram(2, argv, info);
  user.join();
  fs::current_path(before);
  fs::remove_all(directory);
  return share;
}

// The reference: the least a window costs, an SDL window waiting for events and nothing else.
Share BareWindow(double seconds) {
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_Window* window =
      SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 800, 0);
  std::atomic<bool> done{false};
  Share share;
  std::thread measure([&] {
    std::this_thread::sleep_for(1s);
    share = MeasureProcess(seconds);
    done = true;
  });
  while (!done) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 1000) && event.type == SDL_WINDOWEVENT) {
      SDL_UpdateWindowSurface(window);
    }
  }
  measure.join();
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return share;
}

// --- 2. Key to first sample.
class FirstSound : public pc::AudioTap {
 public:
  void Arm() {
    heardNs_.store(0, std::memory_order_relaxed);
    armed_.store(true, std::memory_order_release);
  }
  int64_t HeardNs() const { return heardNs_.load(std::memory_order_acquire); }
  void Rendered(const float* stereo, int frames, int64_t monotonicNs) override {
    if (!armed_.load(std::memory_order_acquire)) return;
    for (int i = 0; i < frames * 2; ++i) {
      if (std::fabs(stereo[i]) > 1e-4f) {
        // The sample leaves the callback this far into the buffer.
        heardNs_.store(monotonicNs + int64_t(i / 2) * 1'000'000'000 / rate,
                       std::memory_order_release);
        armed_.store(false, std::memory_order_release);
        return;
      }
    }
  }
  int rate = 48000;

 private:
  std::atomic<bool> armed_{false};
  std::atomic<int64_t> heardNs_{0};
};

pc::MidiMessage Note(uint8_t status, uint8_t velocity, bool prompt) {
  pc::MidiMessage m;
  m.bytes[0] = status;
  m.bytes[1] = 60;
  m.bytes[2] = velocity;
  m.length = 3;
  m.prompt = prompt;
  m.timeNs = pc::MonotonicNs();
  return m;
}

struct FirstNote {
  double ms = -1;
  bool wasAsleep = false;
};

// The first note after `silence` on an output that sleeps when silent or never does.
FirstNote FirstNoteAfter(bool sleepWhenSilent, std::chrono::milliseconds silence, bool prompt,
                         int& bufferFrames) {
  pc::EmbeddedSynth synth;
  if (!synth.WaitLoaded()) {
    std::fprintf(stderr, "idle_bench: %s\n", synth.Error().c_str());
    std::exit(1);
  }
  pc::AudioOutOptions options;
  options.bufferFrames = 256;  // the program's own default
  options.followDeviceClock = true;
  options.sleepWhenSilent = sleepWhenSilent;
  pc::AudioOut out(synth, options);
  FirstSound tap;
  tap.rate = synth.SampleRateHz();
  out.SetTap(&tap);
  out.Start(pc::MonotonicNs());
  bufferFrames = out.BufferFrames();
  std::this_thread::sleep_for(silence);
  FirstNote note;
  note.wasAsleep = out.Sleeping();
  tap.Arm();
  const pc::MidiMessage on = Note(0x90, 110, prompt);
  synth.Send(on);
  for (int wait = 0; wait < 200 && tap.HeardNs() == 0; ++wait) std::this_thread::sleep_for(5ms);
  if (tap.HeardNs() != 0) note.ms = double(tap.HeardNs() - on.timeNs) / 1e6;
  synth.Send(Note(0x80, 0, prompt));
  out.Stop();
  return note;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "idle_bench: no display (run it under xvfb-run)\n");
    return 1;
  }
  setenv("SDL_VIDEODRIVER", "x11", 1);

  Share editorShare = EditorIdle(seconds);
  Share reference = BareWindow(seconds);
  std::printf("Idle at the main screen, %.0f s, whole process (every thread):\n", seconds);
  std::printf("  editor      %.4f %% of a core (goal: at most 0.1 %%)\n",
              100 * editorShare.coreShare);
  for (const std::string& line : editorShare.lines) std::printf("%s\n", line.c_str());
  std::printf("  reference   %.4f %% of a core (a bare SDL window waiting for events)\n",
              100 * reference.coreShare);
  for (const std::string& line : reference.lines) std::printf("%s\n", line.c_str());
  std::printf("  ratio       %.2f\n", editorShare.coreShare / reference.coreShare);

  std::printf(
      "\nKey to first sample (ms), the note sent as the preview sends it and as a row's:\n");
  for (bool prompt : {true, false}) {
    int frames = 0;
    double runningMs = 0, asleepMs = 0;
    bool asleep = true;
    constexpr int kRuns = 3;
    for (int run = 0; run < kRuns; ++run) {
      runningMs += FirstNoteAfter(false, 2s, prompt, frames).ms / kRuns;
      FirstNote note = FirstNoteAfter(true, 10s, prompt, frames);
      asleepMs += note.ms / kRuns;
      asleep = asleep && note.wasAsleep;
    }
    const double allowedMs = (frames + pc::EmbeddedSynth::kBlockFrames) * 1000.0 / 48000;
    std::printf(
        "  %-7s running %.2f, after 10 s of silence %.2f (output %s), later by %.2f;"
        " allowed %.2f (one %d-frame buffer and a block)\n",
        prompt ? "preview" : "row", runningMs, asleepMs, asleep ? "asleep" : "AWAKE",
        asleepMs - runningMs, allowedMs, frames);
  }
  return 0;
}
