#include "pc/drive/script_driver.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

#include "pc/dos.h"
#include "pc/drive/dumps.h"
#include "pc/drive/screenshot.h"
#include "pc/machine.h"
#include "pc/os/host_files.h"

namespace pc {

DumpOutput::~DumpOutput() {
  if (file_) std::fclose(file_);
}

bool DumpOutput::Open(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    error = "cannot create the dump file " + path;
    return false;
  }
  // The old file is closed only after the new one has opened, so a failed call leaves the current
  // output in use.
  if (file_) std::fclose(file_);
  file_ = file;
  return true;
}

bool DumpOutput::Write(const std::string& text) {
  std::FILE* file = file_ ? file_ : stdout;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The flush stands first so that it runs even after a short write. It also brings out errors
  // that buffering had hidden from fwrite.
  return std::fflush(file) == 0 && written;
}

namespace {

constexpr size_t kMaxScriptBytes = 64u << 20;
// A long `tick` looks for a close request after this many interrupts.
constexpr uint64_t kTicksBetweenCloseChecks = 256;

// SIGTERM, SIGHUP and Ctrl+C reach the machine as a close request (the program runner's signal
// watcher asks for one), as closing the window does: the script stops there, and the program's
// wait for a key runs its orderly end.
bool CloseAsked(Machine& machine) {
  bool asked = false;
  machine.WithLock([&] { asked = machine.CloseRequested(); });
  return asked;
}

}  // namespace

bool LoadScript(const std::string& path, Script& script, std::string& message) {
  // Only a regular file is read, so that a directory, a FIFO or a device fails at once, with
  // the reason.
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadRegularFile(path, kMaxScriptBytes, bytes, reason)) {
    // The reason must contain a colon: the words before it are dropped in favour of this message's
    // own, and substr throws when find returns npos.
    message = "cannot read the script " + path + reason.substr(reason.find(':'));
    return false;
  }
  std::string text(bytes.begin(), bytes.end());
  ScriptError error;
  if (!ParseScript(text, script, error)) {
    message =
        path + ":" + std::to_string(error.lineNumber) + ": " + error.reason + ": " + error.line;
    return false;
  }
  return true;
}

void ScriptDriver::Emit(const std::string& text) {
  if (!output_.Write(text)) {
    std::fprintf(stderr, "notewright: cannot write the script's dumps\n");
    throw ProgramEnd{kDumpWriteStatus};
  }
}

bool ScriptDriver::QueuePending(Machine& machine) {
  bool queued = false;
  machine.WithLock([&] {
    // A key leaves pending_ only after Push has taken it, so a full queue loses nothing and the
    // rest follow in order at the next wait.
    while (!pending_.empty() && machine.keyboard.Push(pending_.front())) {
      pending_.pop_front();
      queued = true;
    }
  });
  return queued;
}

void ScriptDriver::WaitForKey(Machine& machine) {
  // Keys left over from a long "type" line come first; otherwise the script runs on until a
  // line queues a key, so ticks, holds and dumps all happen while the program waits here.
  if (QueuePending(machine)) return;
  for (;;) {
    if (CloseAsked(machine)) return;
    if (next_ >= script_.commands.size()) break;
    Run(machine, script_.commands[next_++]);
    if (QueuePending(machine)) return;
    // The program takes the message in its wait for a key and then waits again.
    if (std::exchange(midiQueued_, false)) return;
  }
  Emit("end: waiting for key\n");
  throw ProgramEnd{0};
}

void ScriptDriver::Run(Machine& machine, const ScriptCommand& command) {
  switch (command.kind) {
    case ScriptCommandKind::Key:
    case ScriptCommandKind::Type:
      pending_.insert(pending_.end(), command.keys.begin(), command.keys.end());
      return;
    case ScriptCommandKind::Down:
    case ScriptCommandKind::Again:
      machine.WithLock([&] { machine.keyboard.KeyDown(command.hostKey); });
      pending_.insert(pending_.end(), command.keys.begin(), command.keys.end());
      return;
    case ScriptCommandKind::Up:
      machine.WithLock([&] { machine.keyboard.KeyUp(command.hostKey); });
      return;
    case ScriptCommandKind::Hold:
    case ScriptCommandKind::Release:
      if (command.kind == ScriptCommandKind::Hold) {
        heldFlags_ |= command.modifier;
      } else {
        heldFlags_ &= uint8_t(~command.modifier);
      }
      machine.WithLock([&] { machine.keyboard.SetHeldFlags(heldFlags_); });
      return;
    case ScriptCommandKind::Tick:
      // FireTimerInterrupt takes the machine lock itself.
      for (uint64_t i = 0; i < command.count; ++i) {
        if (i % kTicksBetweenCloseChecks == 0 && i > 0 && CloseAsked(machine)) return;
        machine.FireTimerInterrupt();
      }
      return;
    case ScriptCommandKind::Screen:
    case ScriptCommandKind::Attrs:
    case ScriptCommandKind::Cell: {
      std::string text;
      machine.WithLock([&] {
        const uint8_t* page = machine.video.TextPage();
        int rows = machine.video.State().rows;
        if (command.kind == ScriptCommandKind::Screen) text = ScreenDump(page, rows);
        if (command.kind == ScriptCommandKind::Attrs) text = AttrsDump(page, rows);
        if (command.kind == ScriptCommandKind::Cell) text = CellDump(page, command.x, command.y);
      });
      Emit(text);
      return;
    }
    case ScriptCommandKind::Midi: {
      std::vector<MidiLogEntry> entries;
      machine.WithLock([&] { entries = machine.midiLog.Take(); });
      Emit(MidiDump(entries));
      return;
    }
    case ScriptCommandKind::Title: {
      std::string text;
      machine.WithLock([&] { text = "title: " + WindowTitleText(machine.Title()) + "\n"; });
      Emit(text);
      return;
    }
    case ScriptCommandKind::MidiIn: {
      // Stamped with the machine's time, as a backend stamps a message with its arrival.
      MidiInEvent event;
      event.length = uint8_t(command.bytes.size());
      std::copy(command.bytes.begin(), command.bytes.end(), event.bytes.begin());
      machine.WithLock([&] { event.timeNs = machine.NowNs(); });
      if (!machine.midiIn.Push(event)) {
        std::fprintf(stderr, "notewright: script line %d: the MIDI input queue is full\n",
                     command.lineNumber);
      }
      midiQueued_ = true;
      return;
    }
    case ScriptCommandKind::MidiTimes: {
      std::vector<MidiLogEntry> entries;
      machine.WithLock([&] { entries = machine.midiLog.Take(); });
      Emit(MidiTimesDump(entries));
      return;
    }
    case ScriptCommandKind::ClockIn: {
      int64_t now = 0;
      machine.WithLock([&] { now = machine.NowNs(); });
      SendClockMessage(machine, command.bytes.data(), now);
      return;
    }
    case ScriptCommandKind::Clocks:
      SendClocks(machine, command);
      return;
    case ScriptCommandKind::Png: {
      std::string error;
      if (!WriteScreenshot(machine, command.path, error)) {
        std::fprintf(stderr, "notewright: script line %d: %s\n", command.lineNumber, error.c_str());
        throw ProgramEnd{kDumpWriteStatus};
      }
      return;
    }
  }
}

namespace {

// splitmix64: the same numbers on every machine, so that a jittered run is repeatable.
uint64_t NextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Evenly in [-1, 1).
double NextOffset(uint64_t& state) {
  return double(NextRandom(state) >> 11) / double(1ull << 52) - 1.0;
}

}  // namespace

void ScriptDriver::SendClockMessage(Machine& machine, const uint8_t* bytes, int64_t timeNs) {
  MidiRealtimeEvent event;
  event.timeNs = std::max(timeNs, clockSentNs_);
  event.status = bytes[0];
  if (FollowedMessageLength(bytes[0]) == 3) event.data = {bytes[1], bytes[2]};
  clockSentNs_ = event.timeNs;
  // The interrupts due before it fire first, each taking the lock itself.
  machine.HearClockMessage(event);
}

void ScriptDriver::SendClocks(Machine& machine, const ScriptCommand& command) {
  const ScriptClocks& clocks = command.clocks;
  int64_t now = 0;
  machine.WithLock([&] { now = machine.NowNs(); });
  // A run goes on from the one before it, unless time has passed since (a tick, a pause).
  double grid = double(std::max(clockGridNs_, std::max(now, clockSentNs_)));
  uint64_t random = clocks.seed;
  const uint8_t clock = kMidiClock;
  for (uint64_t i = 0; i < command.count; ++i) {
    if (i % kTicksBetweenCloseChecks == 0 && i > 0 && CloseAsked(machine)) return;
    const double along = command.count > 1 ? double(i) / double(command.count - 1) : 0.0;
    const double bpm = clocks.bpm + (clocks.bpmEnd - clocks.bpm) * along;
    grid += 60e9 / (bpm * 24);
    const double jitter = clocks.jitterMs > 0 ? NextOffset(random) * clocks.jitterMs * 1e6 : 0.0;
    SendClockMessage(machine, &clock, int64_t(std::llround(grid + jitter)));
  }
  clockGridNs_ = int64_t(std::llround(grid));
}

}  // namespace pc
