/*
 * Plays a song with no real clock: each timer interrupt is fired by hand, and the bytes the player
 * sends go through the MPU-401 to a router or straight to a byte sink. Start must succeed before
 * Advance has anything to play; Advance then fires interrupts slice by slice and fills in the
 * summary as it goes. RunOffline drives the same steps to the end and gathers everything into one
 * record.
 */
#include "cli/offline_run.h"

#include "pc/machine.h"
#include "pc/mpu401.h"
#include "pc/os/console.h"
#include "player/timer_program.h"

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

// Declaration order matters: the router and the player are built on the machine, and the MPU-401
// may be built on the router, so each must come after what it refers to. Destruction runs the
// other way, the run first.
struct OfflineRun::Parts {
  Parts(pc::MidiSink* messages, pc::MidiByteSink* bytes)
      : router(machine, machine.midiLog, messages), mpu(kMpuBase, bytes ? *bytes : router) {}

  pc::Machine machine;  // deterministic
  // Messages are made only when they go somewhere; the log then comes from the machine's.
  pc::MidiRouter router;
  pc::Mpu401 mpu;
  ::song::Soundtrack song;
  player::Player player{machine.ports};
  std::unique_ptr<SongRun> run;
};

OfflineRun::OfflineRun(pc::MidiSink& messages, bool logBytes)
    : parts_(std::make_unique<Parts>(&messages, nullptr)), logBytes_(logBytes) {
  parts_->machine.midiLog.Enable(logBytes_);
  parts_->machine.ports.Map(kMpuBase, 2, parts_->mpu);
}

OfflineRun::OfflineRun(pc::MidiByteSink& bytes)
    : parts_(std::make_unique<Parts>(nullptr, &bytes)), logBytes_(false) {
  parts_->machine.midiLog.Enable(false);
  parts_->machine.ports.Map(kMpuBase, 2, parts_->mpu);
}

// A run dropped before its end is still in the main flow; playing_ makes sure that each entry is
// left once, here or in Advance.
OfflineRun::~OfflineRun() {
  if (playing_) parts_->machine.LeaveMainFlow();
}

// Both refusals return before the main flow is entered, so playing_ stays false and a later
// Advance plays nothing. The header is copied before the song is handed to the player.
int OfflineRun::Start(const std::vector<uint8_t>& file, const RunRequest& request,
                      std::string& error) {
  Parts& p = *parts_;
  if (!LoadSong(p.machine, p.song, file, error)) return kExitRefused;
  summary_.header = p.song.header;
  if (request.start.pattern >= p.song.header.patternCount()) {
    error = "the soundtrack has no pattern " + std::to_string(request.start.pattern) +
            " (it holds " + std::to_string(p.song.header.patternCount()) + ")";
    return kExitUsage;
  }
  p.player.port.Init(kMpuBase);
  HandToPlayer(p.machine, p.song, p.player);
  RunLimits limits = request.limits;
  // A negative limit counts as no limit and becomes the longest run; zero is passed on as it is.
  if (limits.maxNs < 0 || limits.maxNs > kLongestRunNs) limits.maxNs = kLongestRunNs;
  p.run = std::make_unique<SongRun>(p.machine, p.player, limits);
  p.machine.EnterMainFlow();
  playing_ = true;
  p.run->Install();
  summary_.gmMode = GmModeFor(p.song.header, request.gm);
  p.run->Start(p.song.header, request.start, summary_.gmMode);
  summary_.startSpeed = p.player.speed;
  return kExitOk;
}

bool OfflineRun::Advance() {
  Parts& p = *parts_;
  if (playing_) {
    const uint64_t until = p.machine.InterruptCount() + kSliceInterrupts;
    // Until the first row has played, only the end of the run bounds the loop. After that a slice
    // starting at interrupt 40 stops at 296.
    while (!p.run->Over() && (!firstRowSeen_ || p.machine.InterruptCount() < until)) {
      if (pc::InterruptRequested()) {
        p.run->StopNow(RunEnd::Interrupted);
        break;
      }
      p.machine.FireTimerInterrupt();
      // The first row's own speed digit already governs that row.
      if (!firstRowSeen_ && p.run->RowsPlayed() > 0) {
        summary_.startSpeed = p.player.speed;
        summary_.firstRowInterrupt = p.machine.InterruptCount();
        firstRowSeen_ = true;
        break;
      }
    }
    summary_.rows = p.run->RowsPlayed();
    summary_.loops = p.run->LoopsPlayed();
    if (p.run->Over()) {
      p.machine.LeaveMainFlow();
      playing_ = false;
      summary_.endEntry = p.player.orderPos;
      summary_.end = p.run->End();
      summary_.endInterrupt = p.run->EndInterrupt();
    }
  }
  // Done even when the run has just ended, so that the last slice's bytes reach the caller too.
  if (logBytes_) p.machine.midiLog.MoveTo(bytes_);
  return playing_;
}

int64_t OfflineRun::NowNs() const {
  return parts_->machine.NowNs();
}

const pc::Machine& OfflineRun::Machine() const {
  return parts_->machine;
}

int RunOffline(const std::vector<uint8_t>& file, const RunRequest& request, RunRecord& record,
               std::string& error) {
  MessageRecorder recorder(record.messages);
  OfflineRun run(recorder, true);
  if (int status = run.Start(file, request, error); status != kExitOk) {
    // The assignment through the base type replaces only the summary and leaves the record's bytes
    // and messages alone.
    static_cast<RunSummary&>(record) = run.Summary();
    return status;
  }
  bool more = true;
  while (more) {
    more = run.Advance();
    // Bytes are collected before `more` is tested, since the call that returns false may have sent
    // some.
    record.bytes.insert(record.bytes.end(), run.Bytes().begin(), run.Bytes().end());
    run.Bytes().clear();
  }
  static_cast<RunSummary&>(record) = run.Summary();
  return kExitOk;
}

}  // namespace cli
