// The headless front-end: while the program waits for a key, it carries out the lines of a
// script (keys, held modifiers, timer interrupts, dumps) until one of them has queued a key.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "pc/drive/script.h"
#include "pc/frontend.h"
#include "pc/keyboard.h"

namespace pc {

// Exit status of a run whose script could not be read or is malformed.
inline constexpr int kScriptErrorStatus = 2;
// Exit status of a run whose dump or screenshot could not be written.
inline constexpr int kDumpWriteStatus = 3;

// Where the dumps go: a file, or standard output. Every dump is flushed at once so that a
// reader following the file sees each one whole.
class DumpOutput {
 public:
  // Standard output.
  DumpOutput() = default;
  ~DumpOutput();
  DumpOutput(const DumpOutput&) = delete;
  DumpOutput& operator=(const DumpOutput&) = delete;

  // Creates (truncates) the file; false with `error` set when it cannot be opened.
  bool Open(const std::string& path, std::string& error);
  // False when the bytes could not be written.
  bool Write(const std::string& text);

 private:
  std::FILE* file_ = nullptr;  // null: standard output
};

class ScriptDriver : public Frontend {
 public:
  ScriptDriver(Script script, DumpOutput& output) : script_(std::move(script)), output_(output) {}

  // Returns at once, leaving the rest of the script, when the machine was asked to close.
  void WaitForKey(Machine& machine) override;
  void WaitFrame(Machine&) override {}

  // The script's next line, for tests: commands().size() once it has run out.
  size_t NextCommand() const { return next_; }

 private:
  void Run(Machine& machine, const ScriptCommand& command);
  bool QueuePending(Machine& machine);
  void Emit(const std::string& text);
  void Png(Machine& machine, const ScriptCommand& command);
  void SendClocks(Machine& machine, const ScriptCommand& command);
  // A clock or transport message at `timeNs` (never before the last one sent).
  void SendClockMessage(Machine& machine, const uint8_t* bytes, int64_t timeNs);

  Script script_;
  DumpOutput& output_;
  size_t next_ = 0;
  // Keys of a "type" line that did not fit into the BIOS queue yet.
  std::deque<BiosKey> pending_;
  uint8_t heldFlags_ = 0;    // modifiers the script holds down ("hold")
  bool midiQueued_ = false;  // a "midi-in" line has queued a message for the program
  // The clock lines' own time: the last message's, and the last clock's place on its run's
  // even grid, from which the next "clocks" line goes on (-1: none yet).
  int64_t clockSentNs_ = 0;
  int64_t clockGridNs_ = -1;
};

// Loads and checks the script NOTEWRIGHT_DRIVE names. False with a message for standard error
// when it cannot be read or has a malformed line.
bool LoadScript(const std::string& path, Script& script, std::string& message);

}  // namespace pc
