#include "cli/offline_run.h"

#include "pc/host/console.h"
#include "pc/machine.h"
#include "pc/mpu401.h"
#include "player/timer_tick.h"

namespace cli {
namespace {

// The router's sink: every whole message, stamped with the deadline of its interrupt.
class MessageRecorder : public pc::MidiSink {
 public:
  explicit MessageRecorder(std::vector<pc::MidiMessage>& out) : out_(out) {}
  void Send(const pc::MidiMessage& message) override { out_.push_back(message); }

 private:
  std::vector<pc::MidiMessage>& out_;
};

}  // namespace

int64_t InterruptTimeNs(uint64_t interrupt) {
  return int64_t((__int128)interrupt * player::kFastDivisor * 1'000'000'000 / pc::kTimerClockHz);
}

int RunOffline(const std::vector<uint8_t>& file, const RunRequest& request, RunRecord& record,
               std::string& error) {
  pc::Machine machine;  // deterministic
  machine.midiLog.Enable(true);
  MessageRecorder recorder(record.messages);
  pc::MidiRouter router(machine, machine.midiLog, &recorder);
  pc::Mpu401 mpu(kMpuBase, router);
  machine.ports.Map(kMpuBase, 2, mpu);

  ::song::Soundtrack song;
  if (!LoadSong(machine, song, file, error)) return kExitRefused;
  record.header = song.header;
  if (request.start.pattern >= song.header.patternCount()) {
    error = "the soundtrack has no pattern " + std::to_string(request.start.pattern) +
            " (it holds " + std::to_string(song.header.patternCount()) + ")";
    return kExitUsage;
  }

  player::Player player(machine.ports);
  player.port.Init(kMpuBase);
  HandToPlayer(machine, song, player);
  RunLimits limits = request.limits;
  if (limits.maxNs < 0 || limits.maxNs > kLongestRunNs) limits.maxNs = kLongestRunNs;
  SongRun run(machine, player, limits);
  machine.EnterMainFlow();
  run.Install();
  record.gmMode = GmModeFor(song.header, request.gm);
  run.Start(song.header, request.start, record.gmMode);
  record.startSpeed = player.speed;
  bool firstRowSeen = false;
  while (!run.Over()) {
    if (pc::InterruptRequested()) {
      run.StopNow(RunEnd::Interrupted);
      break;
    }
    machine.FireTimerInterrupt();
    // The first row's own speed digit already governs that row.
    if (!firstRowSeen && run.RowsPlayed() > 0) {
      record.startSpeed = player.speed;
      firstRowSeen = true;
    }
  }
  machine.LeaveMainFlow();

  record.endEntry = player.orderPos;
  record.end = run.End();
  record.rows = run.RowsPlayed();
  record.loops = run.LoopsPlayed();
  record.endInterrupt = run.EndInterrupt();
  record.bytes = machine.midiLog.Take();
  return kExitOk;
}

}  // namespace cli
