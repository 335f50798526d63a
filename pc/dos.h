// DOS (INT 21h) services on the host, answering the requests of pc/dos_api: the memory arena of
// conventional memory, files in the current directory, the directory search, date, verify flag,
// program execution, "$" output, terminate, the program segment prefix with its command tail and
// environment.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/dos_api/dos_api.h"
#include "pc/machine_parts.h"
#include "pc/memory.h"
#include "pc/timer.h"

namespace pc {

// Host side of program execution (4Bh): how a DOS program name becomes a host process.
struct ExecHooks {
  // Told before and after a child runs (the machine releases its lock, the window stays).
  std::function<void(const std::string& hostPath, const std::string& tail)> beforeChild;
  std::function<void(const std::string& hostPath, int exitCode)> afterChild;
};

struct DosConfig {
  std::string directory = ".";                   // "the current directory" of DOS
  std::vector<std::string> arguments;            // host arguments: the command tail
  std::vector<std::string> environment;          // NAME=value, the environment block
  uint16_t imageParagraphs = 0x1800;             // the program's own image (96 KB)
  std::string programPath = "C:\\NOTEWRIT.EXE";  // behind the environment strings
  bool echoToStdout = true;                      // mirror "$" output to the host's standard output
  int fixedYear = 0, fixedMonth = 0, fixedDay = 0;  // deterministic date when year != 0
  // Set when the program has no terminal of its own (it was started from the desktop): the
  // command interpreter then runs inside a terminal program found through PATH, which opens a
  // window for it. Clear: the interpreter runs in the program's own terminal.
  bool shellInTerminalWindow = false;
};

class VideoBios;

// What DOS works with: conventional memory (the arena, the PSP, the environment), the video
// BIOS for its text output, the interrupt vectors of 25h/35h, and the machine's way of running
// a child program.
struct DosParts {
  Memory& memory;
  VideoBios& video;
  InterruptVectors& vectors;
  ChildRunner& children;
};

class DosServices : public DosCaller {
 public:
  static constexpr Segment kPspSegment = 0x0800;
  static constexpr Segment kArenaEnd = 0xA000;  // 640 KB

  DosServices(DosParts parts, DosConfig config);
  ~DosServices() override;

  DosResult Call(const DosRequest& request) override;

  Segment PspSegment() const { return kPspSegment; }
  const DosConfig& Config() const { return config_; }
  // The display turned out to be the terminal standard output writes to: the "$" text is
  // shown on the page alone.
  void StopEchoToStdout() { config_.echoToStdout = false; }
  ExecHooks& Exec() { return execHooks_; }
  bool VerifyFlag() const { return verify_; }
  // The last load-and-execute failed because the command interpreter was to get a terminal
  // window and no terminal program was found: a host fact DOS has no code of its own for.
  bool NoTerminalProgram() const { return noTerminalProgram_; }
  uint16_t LargestFreeBlock() const;
  int OpenHandleCount() const;

 private:
  DosResult Execute(const DosRequest& request);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  DosParts parts_;
  DosConfig config_;
  ExecHooks execHooks_;
  bool verify_ = false;
  bool noTerminalProgram_ = false;
};

}  // namespace pc
