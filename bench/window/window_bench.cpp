// The window's share of one core while the editor waits at its main screen: idle, idle with a
// blinking cell on screen (the reference: a picture that must change at every blink phase), and
// while a busy soundtrack plays with both views redrawn at every tick (the synthesizer is not
// part of it); and the time from the process's start to the window's first frame. Whole-process
// CPU time over wall time, so it runs under a real X server:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build-test/bench/window/window_bench [seconds]
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "editor/editor.h"
#include "editor/pattern/pattern_view.h"
#include "editor/playback.h"
#include "editor/session/startup.h"
#include "editor/structure/main_screen.h"
#include "editor/structure/structure_loop.h"
#include "pc/dos_api/dos_calls.h"
#include "pc/machine.h"
#include "pc/mpu401.h"
#include "pc/sdl/window.h"

namespace {

class NullBytes : public pc::MidiByteSink {
 public:
  void Byte(uint8_t) override {}
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The machine's window, installed, with this thread as its main flow; the bench ends when there
// is no display to open one on.
std::unique_ptr<pc::Frontend> OpenWindow(pc::Machine& machine) {
  std::string error;
  std::unique_ptr<pc::Frontend> window = pc::CreateWindowFrontend(machine, error);
  if (!window) {
    std::fprintf(stderr, "window_bench: %s (run it under xvfb-run)\n", error.c_str());
    std::exit(1);
  }
  machine.SetFrontend(window.get());
  machine.EnterMainFlow();
  return window;
}

enum class Scene { Idle, Blinking, Playing };

// One editor at its main screen in a real window; the share of a core the process spends while
// the main flow waits `seconds` for a key.
double CoreShare(Scene scene, double seconds) {
  pc::MachineConfig config;
  config.deterministic = false;
  config.dos.echoToStdout = false;
  pc::Machine machine(config);
  NullBytes bytes;
  pc::Mpu401 mpu(0x330, bytes);
  machine.ports.Map(0x330, 2, mpu);
  std::unique_ptr<pc::Frontend> window = OpenWindow(machine);
  machine.StartTimerThread();

  editor::Editor editor(machine);
  pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs);
  editor.player.port.Init(0x330);
  editor::SetupTextScreen(editor);
  editor::DrawMainFrames(editor);
  editor.timer.TimerInstall();
  editor::NewSong(editor);
  editor.timer.drawStructureView = {
      [](void* e) { editor::DrawStructureView(*static_cast<editor::Editor*>(e)); }, &editor};
  editor.timer.drawPatternView = {
      [](void* e) { editor::DrawPatternView(*static_cast<editor::Editor*>(e)); }, &editor};
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  for (int t = 0; t < song::kTracks; ++t)
    for (int r = 0; r < song::kRows; ++r)
      editor.edits.SetCell(0, t, r, {0x10, 0, uint8_t(1 + (t + r) % 96)});
  editor.edits.SetOrderEntry(0, 0);
  editor.edits.SetOrderEntry(1, song::kOrderGoTo);
  editor::DrawSongInfo(editor);
  editor::DrawStructureView(editor);
  editor::DrawPatternView(editor);
  if (scene == Scene::Blinking) machine.memory.At(pc::kTextSegment)[1] |= 0x80;
  if (scene == Scene::Playing) editor::StartPlayback(editor, 0);

  // Settle first: the window's first frames and the layout are not what is measured.
  std::thread key([&machine, seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(1.0 + seconds));
    machine.WithLock([&] { machine.keyboard.Push({' ', 0x39}); });
  });
  double cpuStart = 0;
  std::thread starter([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cpuStart = CpuSeconds();
  });
  editor.toolkit.ReadKey();
  double cpu = CpuSeconds() - cpuStart;
  starter.join();
  key.join();
  editor.player.Stop();
  editor.timer.TimerRemove();
  machine.LeaveMainFlow();
  machine.StopTimerThread();
  machine.SetFrontend(nullptr);
  return cpu / seconds;
}

// Seconds since this process was started, from the kernel's record of its start (to 1/100 s).
double SecondsSinceLaunch() {
  std::FILE* stat = std::fopen("/proc/self/stat", "r");
  if (!stat) return 0;
  char text[1024] = {};
  size_t length = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  text[length] = 0;
  // Field 22, counted after the command name's closing parenthesis (field 2).
  const char* at = std::strrchr(text, ')');
  unsigned long long startTicks = 0;
  for (int field = 3; at && field <= 22; ++field) {
    at = std::strchr(at + 1, ' ');
    if (at && field == 22) startTicks = std::strtoull(at + 1, nullptr, 10);
  }
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  double now = double(boot.tv_sec) + double(boot.tv_nsec) / 1e9;
  return now - double(startTicks) / double(sysconf(_SC_CLK_TCK));
}

// From the process's start to the first frame the window shows: loading, SDL, the window and
// one text screen presented.
double LaunchToFirstFrame() {
  pc::MachineConfig config;
  config.dos.echoToStdout = false;
  pc::Machine machine(config);
  std::unique_ptr<pc::Frontend> window = OpenWindow(machine);
  machine.video.SetMode(pc::kTextMode);
  machine.WaitRetrace();
  double seconds = SecondsSinceLaunch();
  machine.LeaveMainFlow();
  machine.SetFrontend(nullptr);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  double firstFrame = LaunchToFirstFrame();
  double seconds = argc > 1 ? std::atof(argv[1]) : 8.0;
  double idle = CoreShare(Scene::Idle, seconds);
  double blinking = CoreShare(Scene::Blinking, seconds);
  double playing = CoreShare(Scene::Playing, seconds);
  std::printf(
      "window_bench over %.1f s a scene (share of one core; goals: idle < 0.005, "
      "playing < 0.03)\n",
      seconds);
  std::printf("  idle at the main screen      %.4f  (%.2fx the blinking reference)\n", idle,
              blinking > 0 ? idle / blinking : 0.0);
  std::printf("  blinking cell (reference)    %.4f\n", blinking);
  std::printf("  playing, both views redrawn  %.4f\n", playing);
  std::printf("launch to first frame         %.0f ms (goal < 150 ms; to 10 ms)\n",
              firstFrame * 1000);
  return 0;
}
