// DOS (INT 21h) on the host: the memory arena of conventional memory, files in the current
// directory, the directory search, date, verify flag, program execution, "$" output, terminate,
// the program segment prefix with its command tail and environment.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/memory.h"
#include "pc/timer.h"

namespace pc {

class Machine;

// DOS error codes the layer produces. The program's guard owns their texts and their kinds.
enum DosErrorCode : uint16_t {
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosInsufficientMemory = 8,
  kDosInvalidBlock = 9,
  kDosInvalidEnvironment = 10,
  kDosInvalidFormat = 11,
  kDosInvalidAccessCode = 12,
  kDosNoMoreFiles = 18,
  kDosWriteProtected = 19,
  kDosWriteFault = 29,
  kDosReadFault = 30,
  kDosGeneralFailure = 31,
};

// One request as the INT 21h service takes it: AH, AL and the registers, with the DS:DX (or
// ES:BX) pointers given as host pointers into the program's own data.
struct DosRequest {
  uint8_t function = 0;  // AH
  uint8_t al = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t es = 0;                    // 49h, 4Ah: the block's segment
  const char* name = nullptr;         // DS:DX ASCIIZ file or program name (3Ch, 3Dh, 4Bh)
  void* buffer = nullptr;             // DS:DX buffer (3Fh, 40h, 1Ah transfer area, 11h/12h FCB)
  const char* text = nullptr;         // DS:DX "$"-terminated text (09h)
  const char* commandTail = nullptr;  // 4Bh: the command tail text (without its length byte)
  InterruptHandler handler{};         // 25h: DS:DX
};

struct DosResult {
  bool carry = false;  // set: failed, ax holds the error code
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t es = 0;
  InterruptHandler handler{};  // 35h: ES:BX

  uint16_t ErrorCode() const { return ax; }
};

// Thrown by terminate (4Ch) and caught by the layer's program runner only: a DOS program ends
// from anywhere in its call stack, and the runner turns it into the process exit status.
struct ProgramEnd {
  int exitCode = 0;
};

// Anything that issues DOS requests on the program's behalf: the layer's services themselves,
// or the program's guard, which shows errors before handing the result back.
class DosCaller {
 public:
  virtual ~DosCaller() = default;
  virtual DosResult Call(const DosRequest& request) = 0;
  // The guard's error handling alone, for a failure the caller found itself (a short write):
  // shows the error as a failed request would. The plain services have nothing to show.
  virtual void Failure(uint16_t code) { (void)code; }
};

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
};

class DosServices : public DosCaller {
 public:
  static constexpr Segment kPspSegment = 0x0800;
  static constexpr Segment kArenaEnd = 0xA000;  // 640 KB

  DosServices(Machine& machine, DosConfig config);
  ~DosServices() override;

  DosResult Call(const DosRequest& request) override;

  Segment PspSegment() const { return kPspSegment; }
  const DosConfig& Config() const { return config_; }
  ExecHooks& Exec() { return execHooks_; }
  bool VerifyFlag() const { return verify_; }
  uint16_t LargestFreeBlock() const;
  int OpenHandleCount() const;

 private:
  DosResult Execute(const DosRequest& request);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  Machine& machine_;
  DosConfig config_;
  ExecHooks execHooks_;
  bool verify_ = false;
};

}  // namespace pc
