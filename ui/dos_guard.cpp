// DosCall and DosFailure: the red DOS error box and the two ways on from it.
#include "ui/dos_guard.h"

#include <cstdlib>

#include "pc/dos_api/dos_calls.h"
#include "ui/toolkit.h"

namespace ui {
namespace {

constexpr const char* kErrorTexts[32] = {
    " *not used*",
    " Invalid function number!",
    " File not found!",
    " Path not found!",
    " Too many open files!",
    " Access denied!",
    " Invalid handle!",
    " Memory control blocks destroyed!",
    " Insufficient memory!",
    " Invalid memory block address!",
    " Invalid environment!",
    " Invalid format!",
    " Invalid access code!",
    " Invalid data!",
    " *not used*",
    " Invalid drive specified!",
    " Cannot remove current directory!",
    " Not same device!",
    " No more matching files",
    " Attempted write on write protected disk!",
    " Unknown unit ID",
    " Disk drive not ready!",
    " Unknown command!",
    " Disk data error (CRC error)!",
    " Bad request structure length!",
    " Disk seek error!",
    " Unknown disk media type!",
    " Disk sector not found!",
    " Printer out of paper!",
    " Write fault!",
    " Read falut!",
    " General failure!",
};
// DOS has codes beyond the table (sharing violations, network errors); all of them are fatal.
constexpr const char* kUnknownErrorText = " Unknown error!";

constexpr const char* kRecoverableHeading =
    " Error occoured while issuing DOS       Press ~\xCF"
    "ESC~\x4F to leave!\r\r";
constexpr const char* kFatalHeading =
    " ~\xCF"
    "Critical~\x4F Error!                        Press ~\xCF"
    "ESC~\x4F to leave!\r\r";

}  // namespace

const char* DosErrorText(uint16_t code) {
  return code < 32 ? kErrorTexts[code] : kUnknownErrorText;
}

bool IsRecoverableDosError(uint16_t code) {
  switch (code) {
    case pc::kDosFileNotFound:
    case pc::kDosPathNotFound:
    case pc::kDosInvalidDrive:
    case pc::kDosCurrentDirectory:
    case pc::kDosNotSameDevice:
    case pc::kDosNoMoreFiles:
    case pc::kDosWriteProtected:
    case pc::kDosDriveNotReady:
    case pc::kDosDataError:
    case pc::kDosSeekError:
    case pc::kDosSectorNotFound:
    case pc::kDosOutOfPaper:
    case pc::kDosWriteFault:
    case pc::kDosReadFault:
      return true;
    default:
      return false;
  }
}

pc::DosResult DosGuard::Call(const pc::DosRequest& request) {
  pc::DosResult result = services_.Call(request);
  if (result.carry) ShowError(result.ErrorCode(), DosErrorText(result.ErrorCode()));
  return result;
}

void DosGuard::Failure(uint16_t code) {
  ShowError(code, DosErrorText(code));
}

void DosGuard::HostFailure(uint16_t code, const char* text) {
  ShowError(code, text);
}

void DosGuard::ShowError(uint16_t code, const char* text) {
  bool recoverable = IsRecoverableDosError(code);
  // A fatal failure while the program is already on its way out (the shutdown releasing its
  // memory) must not open the box and start the shutdown a second time.
  if (ending_ && !recoverable) EndProgram();

  // The box's own save area is requested directly, never through the guard: when even that
  // fails, memory is exhausted, and the box shows that error unsaved and ends the program.
  WindowOpening opening = ui_.OpenWindowVia(services_, kMaxWindows + 1, kErrorBoxX, kErrorBoxY,
                                            kErrorBoxWidth, kErrorBoxHeight);
  if (!opening.saved) {
    if (opening.pushed) {
      code = opening.errorCode;
      text = DosErrorText(code);
    }
    recoverable = false;
  }
  ui_.DrawFrame(kErrorBoxX, kErrorBoxY, kErrorBoxWidth, kErrorBoxHeight, 1, kErrorBoxAttribute);
  ui_.PrintText(recoverable ? kRecoverableHeading : kFatalHeading, kErrorBoxAttribute);
  ui_.PrintText(text, kErrorBoxAttribute);

  if (recoverable) {
    ui_.ReadKey();
    pc::DosResult released = ui_.CloseWindowVia(services_);
    if (!released.carry) return;
    // DOS refused our own block back: its memory records are broken, which is fatal.
    code = released.ErrorCode();
    opening.pushed = false;  // already popped
    ui_.DrawFrame(kErrorBoxX, kErrorBoxY, kErrorBoxWidth, kErrorBoxHeight, 1, kErrorBoxAttribute);
    ui_.PrintText(kFatalHeading, kErrorBoxAttribute);
    ui_.PrintText(DosErrorText(code), kErrorBoxAttribute);
  }
  while (ui_.ReadKey().character != kCharEsc) {
  }
  if (opening.pushed) ui_.CloseWindowVia(services_);
  EndProgram();
}

void DosGuard::EndProgram() {
  if (!ending_ && shutdown_) {
    // Should the shutdown end by unwinding (DOS terminate does), nothing is left ending.
    struct Ending {
      bool& flag;
      ~Ending() { flag = false; }
    } ending{ending_};
    ending_ = true;
    shutdown_();
  }
  // The shutdown must not return; should it do so (or be missing), DOS ends the program.
  pc::dos::Terminate(services_, kGuardExitCode);
  std::abort();
}

}  // namespace ui
