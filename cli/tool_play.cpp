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
#include "pc/host/console.h"
#include "pc/machine.h"
#include "pc/sound/sound_system.h"

namespace cli {
namespace {

constexpr auto kRefreshPeriod = std::chrono::milliseconds(50);

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// "entry 03  row 1F  0:41.2": redrawn in place on a terminal; elsewhere one line whenever the
// entry changes, so that a log stays short.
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
    } else if (entry != lastEntry_) {
      std::printf("%s\n", line);
      std::fflush(stdout);
    }
    lastEntry_ = entry;
  }

  void Finish() {
    if (terminal_ && shown_) std::printf("\n");
    std::fflush(stdout);
  }

 private:
  bool terminal_;
  int columns_;
  bool shown_ = false;
  int lastEntry_ = -1;
};

}  // namespace

int RunPlay(const std::vector<std::string>& arguments) {
  ToolOptions options;
  if (int status = ParseOrExit("play", arguments, kPlaybackOptions, 1, options); status >= 0) {
    return status;
  }
  std::vector<uint8_t> file;
  std::string error;
  if (!ReadHostFile(options.files[0], file, error)) return Complain("play", error, kExitRefused);

  pc::MachineConfig config;
  config.deterministic = false;
  auto machine = std::make_unique<pc::Machine>(config);
  ::song::Soundtrack song;
  if (!LoadSong(*machine, song, file, error)) {
    return Complain("play", options.files[0] + ": " + error, kExitRefused);
  }
  const StartPoint& start = options.run.start;
  if (start.pattern >= song.header.patternCount()) {
    return UsageError("play", "the soundtrack has no pattern " + std::to_string(start.pattern) +
                                  " (it holds " + std::to_string(song.header.patternCount()) + ")");
  }

  pc::SoundOptions sound;
  sound.midiOut = Variable("NOTEWRIGHT_MIDI_OUT");
  sound.soundFont = Variable("NOTEWRIGHT_SOUNDFONT");
  sound.blaster = Variable("BLASTER");
  sound.audio = true;
  std::unique_ptr<pc::SoundSystem> devices = pc::CreateSoundSystem(*machine, sound);
  std::string problem = devices->Problem();
  if (!problem.empty()) Complain("play", problem, 0);
  // The editor's start-up loads the samples while the card's utility runs; the player has no
  // utility to run and waits for them itself.
  devices->WaitReady();

  player::Player player(machine->ports);
  machine->EnterMainFlow();
  if (player.port.Init(kMpuBase) == player::MpuPort::kInitFailed) {
    machine->LeaveMainFlow();
    if (std::string later = devices->Problem(); later != problem) Complain("play", later, 0);
    return Complain("play", "Error while initializing MPU401!", kExitRefused);
  }
  HandToPlayer(*machine, song, player);
  SongRun run(*machine, player, options.run.limits);
  run.Install();
  run.Start(song.header, start, GmModeFor(song.header, options.run.gm));

  pc::CatchInterrupt();
  machine->StartTimerThread();
  ProgressLine progress;
  while (!run.Over()) {
    // Read under the lock, printed outside it: a slow terminal never holds up the timer.
    uint16_t entry = run.LastEntry(), row = run.LastRow();
    int64_t elapsedNs = machine->NowNs() - run.StartNs();
    machine->WithLockReleased([&] {
      progress.Show(entry, row, elapsedNs);
      std::this_thread::sleep_for(kRefreshPeriod);
    });
    if (pc::InterruptRequested()) run.StopNow(RunEnd::Interrupted);
  }
  progress.Finish();
  // The lock goes first: the timer thread may be waiting for it, and stopping joins it. Every
  // note has been released by Player::Stop; then the sound system goes quiet.
  machine->LeaveMainFlow();
  machine->StopTimerThread();
  pc::ReleaseInterrupt();
  devices->Silence();
  devices.reset();
  machine.reset();
  if (run.End() == RunEnd::IllegalJump) return Complain("play", kIllegalJumpText, kExitRefused);
  return kExitOk;
}

}  // namespace cli
