// Real-time playback: the editor's machine, timer rate, player and sound devices, with a
// one-line progress display and a clean stop on Ctrl+C.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "cli/song_run.h"
#include "cli/song_source.h"
#include "cli/tools.h"
#include "pc/host/host_session.h"
#include "pc/machine.h"
#include "pc/os/console.h"

namespace cli {
namespace {

constexpr auto kRefreshPeriod = std::chrono::milliseconds(50);

// "entry 03  row 1F  0:41.2": redrawn in place on a terminal; elsewhere (a pipe, a log) one
// line a second and one whenever the entry changes, so that a log follows the music without
// growing by twenty lines a second.
class ProgressLine {
 public:
  ProgressLine() : terminal_(pc::IsTerminal(stdout)), columns_(pc::TerminalColumns(stdout)) {}

  void Show(uint16_t entry, uint16_t row, int64_t elapsedNs) {
    char line[96];
    double seconds = double(elapsedNs) / 1e9;
    int minutes = int(seconds / 60);
    std::snprintf(line, sizeof line, "entry %02X  row %02X  %d:%04.1f", entry & 0xFF, row & 0xFF,
                  minutes, seconds - 60.0 * minutes);
    if (terminal_) {
      std::string text = std::string(line).substr(0, size_t(std::max(columns_ - 1, 1)));
      std::printf("\r%s\033[K", text.c_str());
      std::fflush(stdout);
      shown_ = true;
    } else if (entry != lastEntry_ || elapsedNs - lastLineNs_ >= kLinePeriodNs) {
      std::printf("%s\n", line);
      std::fflush(stdout);
      lastLineNs_ = elapsedNs;
    }
    lastEntry_ = entry;
  }

  void Finish() {
    if (terminal_ && shown_) std::printf("\n");
    std::fflush(stdout);
  }

 private:
  static constexpr int64_t kLinePeriodNs = 1'000'000'000;
  bool terminal_;
  int columns_;
  bool shown_ = false;
  int lastEntry_ = -1;
  int64_t lastLineNs_ = 0;
};

}  // namespace

int RunPlay(const std::vector<std::string>& arguments) {
  ToolOptions options;
  if (int status = ParseOrExit("play", arguments, kPlaybackOptions | kClockOption, 1, options);
      status >= 0) {
    return status;
  }
  std::vector<uint8_t> file;
  if (int status = ReadSong("play", options, file); status >= 0) return status;

  pc::MachineConfig config;
  config.deterministic = false;
  pc::HostSession session(config, [](const std::string& line) { Complain("play", line, 0); });
  pc::Machine* machine = &session.machine();
  ::song::Soundtrack song;
  std::string error;
  if (!LoadSong(*machine, song, file, error)) {
    return Refused("play", options, file, error, kExitRefused);
  }
  const StartPoint& start = options.run.start;
  if (start.pattern >= song.header.patternCount()) {
    return UsageError("play", "the soundtrack has no pattern " + std::to_string(start.pattern) +
                                  " (it holds " + std::to_string(song.header.patternCount()) + ")");
  }

  pc::SoundOptions soundOptions = pc::SoundOptionsFromEnvironment();
  soundOptions.mt32Timbres = NamesMt32Timbres(song.header, options.run.gm);
  soundOptions.midiIn.clear();  // the player hears no keyboard
  session.StartDevices(soundOptions);
  // The editor's start-up loads the samples while the card's utility runs; the player has no
  // utility to run and waits for them itself.
  session.sound()->WaitReady();
  session.SayNewProblems();
  // A signal while the devices started: nothing has been sent yet, so nothing is to release.
  if (pc::InterruptRequested()) return pc::InterruptExitStatus();

  player::Player player(machine->ports);
  machine->EnterMainFlow();
  if (player.port.Init(kMpuBase) == player::MpuPort::kInitFailed) {
    machine->LeaveMainFlow();
    session.SayNewProblems();
    return Complain("play", "Error while initializing MPU401!", kExitRefused);
  }
  HandToPlayer(*machine, song, player);
  player.clock.on = options.clock || soundOptions.midiClock;
  SongRun run(*machine, player, options.run.limits);
  run.Install();
  run.Start(song.header, start, GmModeFor(song.header, options.run.gm));

  machine->StartTimerThread();
  ProgressLine progress;
  while (!run.Over()) {
    // Checked first, so that a signal from the start on stops the player before a row sounds.
    if (pc::InterruptRequested()) {
      run.StopNow(RunEnd::Interrupted);
      break;
    }
    // Read under the lock, printed outside it: a slow terminal never holds up the timer.
    uint16_t entry = run.LastEntry(), row = run.LastRow();
    int64_t elapsedNs = machine->NowNs() - run.StartNs();
    machine->WithLockReleased([&] {
      progress.Show(entry, row, elapsedNs);
      std::this_thread::sleep_for(kRefreshPeriod);
    });
  }
  progress.Finish();
  // Every note has been released by Player::Stop; the session stops the timer, then the sound
  // system goes quiet and is taken down.
  const uint16_t endEntry = player.orderPos;
  session.Stop();
  session.ReleaseDevices();
  if (run.End() == RunEnd::IllegalJump) return IllegalJump("play", options, song.header, endEntry);
  // The shell's convention after the orderly stop: 128 + the signal (130 for Ctrl+C).
  if (run.End() == RunEnd::Interrupted) return pc::InterruptExitStatus();
  return kExitOk;
}

}  // namespace cli
