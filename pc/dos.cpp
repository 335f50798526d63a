// INT 21h: the services the program uses, with DOS's register conventions (carry and an error
// code in AX on failure; the FCB search answers in AL).
#include "pc/dos.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "pc/dos_exec.h"
#include "pc/dos_files.h"
#include "pc/dos_memory.h"
#include "pc/dos_psp.h"
#include "pc/dos_search.h"
#include "pc/os/console.h"
#include "pc/video.h"

namespace pc {

namespace {

// DOS keeps the memory below here for itself: the vectors, the BIOS data, its own tables. The
// environment sits directly under the PSP, so this also bounds its size.
constexpr Segment kLowestArenaSegment = 0x0070;
constexpr size_t kMaxEnvironmentBytes = 32768;
constexpr size_t kMaxDollarText = 0x10000;  // one segment: a text without "$" stops here

constexpr const char* kShellInTerminal =
    "The DOS shell runs in the terminal this program was started from.\r\n"
    "Leave it with exit to come back.\r\n";
constexpr const char* kShellInWindow =
    "The DOS shell runs in a terminal window of its own.\r\n"
    "Leave it with exit to come back.\r\n";

DosResult Refused(uint16_t code) {
  DosResult result;
  result.carry = true;
  result.ax = code;
  return result;
}

// 0 = Sunday, for a date of the proleptic Gregorian calendar.
int Weekday(int year, int month, int day) {
  static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[(month + 11) % 12] + day) % 7;
}

}  // namespace

struct DosServices::Impl {
  Impl(Memory& memory, Segment first, const std::string& directory)
      : arena(memory, first, kArenaEnd), files(directory), search(directory) {}

  DosArena arena;
  DosFileTable files;
  DosDirectorySearch search;
  uint8_t* transferArea = nullptr;  // 1Ah; until then DOS's default at PSP:0080
  uint16_t returnCode = 0;          // 4Dh: of the last child
};

DosServices::DosServices(DosParts parts, DosConfig config)
    : parts_(parts), config_(std::move(config)) {
  const size_t room = size_t(kPspSegment - 1 - kLowestArenaSegment) * 16;
  std::vector<uint8_t> environment = BuildEnvironmentBlock(config_.environment, config_.programPath,
                                                           std::min(room, kMaxEnvironmentBytes));
  const auto environmentParagraphs = uint16_t((environment.size() + 15) / 16);
  const auto first = Segment(kPspSegment - 1 - environmentParagraphs);
  impl_ = std::make_unique<Impl>(parts_.memory, first, config_.directory);

  // As DOS starts a .EXE: the environment block, then the program's block from the PSP up,
  // owning all the rest until the program shrinks it.
  Segment environmentSegment = 0, psp = 0;
  impl_->arena.Allocate(environmentParagraphs, kPspSegment, environmentSegment);
  impl_->arena.Allocate(impl_->arena.LargestFreeBlock(), kPspSegment, psp);
  std::copy(environment.begin(), environment.end(), parts_.memory.At(environmentSegment));
  WritePsp(parts_.memory, psp, environmentSegment, kArenaEnd, BuildCommandTail(config_.arguments));
}

DosServices::~DosServices() = default;

uint16_t DosServices::LargestFreeBlock() const {
  return impl_->arena.LargestFreeBlock();
}
int DosServices::OpenHandleCount() const {
  return impl_->files.OpenCount();
}

DosResult DosServices::Call(const DosRequest& request) {
  DosResult result;
  switch (request.function) {
    case DosFunction::PrintText: {
      // "$"-terminated output through the BIOS teletype, mirrored to stdout.
      if (!request.text) return result;
      size_t length = 0;
      while (length < kMaxDollarText && request.text[length] != '$') ++length;
      for (size_t i = 0; i < length; ++i) parts_.video.Teletype(uint8_t(request.text[i]));
      if (config_.echoToStdout && length > 0) {
        std::fwrite(request.text, 1, length, stdout);
        std::fflush(stdout);
      }
      result.ax = uint16_t(0x0900 | '$');
      return result;
    }
    case DosFunction::FindFirstFcb:
    case DosFunction::FindNextFcb: {  // FCB find first / next: AL 0 found, 0xFF none
      uint8_t* area =
          impl_->transferArea ? impl_->transferArea : parts_.memory.At(kPspSegment, kPspTailLength);
      bool found = request.function == DosFunction::FindFirstFcb
                       ? impl_->search.FindFirst(static_cast<uint8_t*>(request.buffer), area)
                       : impl_->search.FindNext(area);
      result.ax = found ? 0x0000 : 0x00FF;
      return result;
    }
    case DosFunction::SetTransferArea:
      impl_->transferArea = static_cast<uint8_t*>(request.buffer);
      return result;
    case DosFunction::SetVector:
      parts_.vectors.Set(request.al, request.handler);
      return result;
    case DosFunction::GetDate: {
      int year = config_.fixedYear, month = config_.fixedMonth, day = config_.fixedDay;
      if (year == 0) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        year = local.tm_year + 1900;
        month = local.tm_mon + 1;
        day = local.tm_mday;
      }
      result.cx = uint16_t(year);
      result.dx = uint16_t(month << 8 | day);
      result.ax = uint16_t(0x2A00 | Weekday(year, month, day));
      return result;
    }
    case DosFunction::SetVerify:
      if (request.al <= 1) verify_ = request.al == 1;
      return result;
    case DosFunction::GetVector:
      result.handler = parts_.vectors.Get(request.al);
      return result;
    case DosFunction::Create:
      return impl_->files.Create(request.name, request.cx);
    case DosFunction::Open:
      return impl_->files.Open(request.name, request.al);
    case DosFunction::Close:
      return impl_->files.Close(request.bx, verify_);
    case DosFunction::Read:
      return impl_->files.Read(request.bx, request.buffer, request.cx);
    case DosFunction::Write:
      return impl_->files.Write(request.bx, request.buffer, request.cx);
    case DosFunction::Allocate: {
      Segment segment = 0;
      if (!impl_->arena.Allocate(request.bx, kPspSegment, segment)) {
        result = Refused(kDosInsufficientMemory);
        result.bx = impl_->arena.LargestFreeBlock();
        return result;
      }
      result.ax = segment;
      return result;
    }
    case DosFunction::Release:
      return impl_->arena.Free(request.es) ? result : Refused(kDosInvalidBlock);
    case DosFunction::Resize: {
      uint16_t largest = 0;
      switch (impl_->arena.Resize(request.es, request.bx, largest)) {
        case DosArena::ResizeResult::Done:
          return result;
        case DosArena::ResizeResult::InvalidBlock:
          return Refused(kDosInvalidBlock);
        case DosArena::ResizeResult::TooBig:
          result = Refused(kDosInsufficientMemory);
          result.bx = largest;
          return result;
      }
      return result;
    }
    case DosFunction::Execute:
      return Execute(request);
    case DosFunction::Terminate:
      // DOS closes what a program leaves open; a save still in progress completes as it would.
      impl_->files.CloseAll(verify_);
      throw ProgramEnd{request.al};
    case DosFunction::ReturnCode:
      result.ax = impl_->returnCode;
      return result;
    case DosFunction::GetVerify:
      result.ax = verify_ ? 1 : 0;
      return result;
    default:
      return Refused(kDosInvalidFunction);
  }
}

DosResult DosServices::Execute(const DosRequest& request) {
  noTerminalProgram_ = false;
  if (request.al != 0) return Refused(kDosInvalidFunction);  // only load-and-execute
  if (!request.name) return Refused(kDosFileNotFound);
  HostProgram program =
      MapProgramPath(request.name, config_.directory, config_.shellInTerminalWindow);
  noTerminalProgram_ = program.noTerminalProgram;
  if (program.error != 0) return Refused(program.error);
  // The interpreter says where it runs, as COMMAND.COM greets on the PC's screen; the window
  // shows it until the shell returns.
  if (program.commandInterpreter) {
    const char* notice = config_.shellInTerminalWindow ? kShellInWindow : kShellInTerminal;
    for (const char* c = notice; *c; ++c) parts_.video.Teletype(uint8_t(*c));
  }
  std::vector<std::string> arguments = SplitCommandTail(request.commandTail);
  std::string tail = request.commandTail ? request.commandTail : "";
  tail = tail.substr(0, tail.find('\r'));

  uint16_t error = 0;
  int exitStatus = -1;
  bool signaled = false;
  // The child owns the terminal; the timer keeps running, with the lock free for it.
  parts_.children.RunChild([&](const std::function<bool()>& whileWaiting) {
    if (execHooks_.beforeChild) execHooks_.beforeChild(program.path, tail);
    SetChildRunning(true);
    error = SpawnAndWait(program, arguments, config_.directory, exitStatus, signaled, whileWaiting);
    SetChildRunning(false);
    if (execHooks_.afterChild) execHooks_.afterChild(program.path, error ? -1 : exitStatus);
  });
  if (error != 0) return Refused(error);
  // 4Dh: AH 0 for a normal end, 1 for one by the interrupt key (here: any signal).
  impl_->returnCode = signaled ? 0x0100 : uint16_t(exitStatus & 0xFF);
  return DosResult{};
}

}  // namespace pc
