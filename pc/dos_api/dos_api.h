// The DOS call interface as the program sees it: the INT 21h function numbers it uses, the
// error codes, one request and its result, and the caller the program issues requests to. The
// services (pc/dos.h) answer them; the program's guard (ui/dos_guard.h) stands in between. The
// typed helpers that build the requests are in pc/dos_api/dos_calls.h.
#pragma once

#include <cstdint>

#include "pc/interrupt_handler.h"

namespace pc {

// AH of the requests the program issues. The services refuse any other number with
// kDosInvalidFunction.
enum class DosFunction : uint8_t {
  PrintText = 0x09,     // "$"-terminated text at DS:DX
  FindFirstFcb = 0x11,  // FCB search, AL 0 found, FFh none
  FindNextFcb = 0x12,
  SetTransferArea = 0x1A,  // the disk transfer area the FCB search answers in
  SetVector = 0x25,
  GetDate = 0x2A,
  SetVerify = 0x2E,
  GetVector = 0x35,
  Create = 0x3C,
  Open = 0x3D,
  Close = 0x3E,
  Read = 0x3F,
  Write = 0x40,
  Allocate = 0x48,
  Release = 0x49,
  Resize = 0x4A,
  Execute = 0x4B,
  Terminate = 0x4C,
  ReturnCode = 0x4D,  // of the last child
  GetVerify = 0x54,
};

// DOS error codes the layer produces. DOS has more (the guard's table names all below 32), so
// a code stays a number; these are the ones the program and its PC name.
enum DosErrorCode : uint16_t {
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosMemoryBlocksDestroyed = 7,
  kDosInsufficientMemory = 8,
  kDosInvalidBlock = 9,
  kDosInvalidEnvironment = 10,
  kDosInvalidFormat = 11,
  kDosInvalidAccessCode = 12,
  kDosInvalidDrive = 15,
  kDosCurrentDirectory = 16,
  kDosNotSameDevice = 17,
  kDosNoMoreFiles = 18,
  kDosWriteProtected = 19,
  kDosDriveNotReady = 21,
  kDosDataError = 23,
  kDosSeekError = 25,
  kDosSectorNotFound = 27,
  kDosOutOfPaper = 28,
  kDosWriteFault = 29,
  kDosReadFault = 30,
  kDosGeneralFailure = 31,
};

// One request as the INT 21h service takes it: AH, AL and the registers, with the DS:DX (or
// ES:BX) pointers given as host pointers into the program's own data.
struct DosRequest {
  DosFunction function{};  // AH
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

}  // namespace pc
