#include "pc/dos_host_errors.h"

#include <cerrno>

#include "pc/dos_api/dos_api.h"

namespace pc {
namespace {

struct HostErrorRow {
  int error;
  uint16_t openForReading;
  uint16_t createOrWrite;
  uint16_t executeProgram;
};

// Permission denied answers 30 on reading and 19 on writing, not DOS's 5: the program's guard
// treats 5 as fatal and would end the program with the unsaved song still in memory, while 19
// lets the user save somewhere else, and a file the load dialog lists but the user may not read
// must not end the program when picked. Starting a program the user may not run is DOS's 5.
constexpr HostErrorRow kHostErrors[] = {
    {ENOENT, kDosFileNotFound, kDosPathNotFound, kDosFileNotFound},
    {ENOTDIR, kDosPathNotFound, kDosPathNotFound, kDosPathNotFound},
    {ENAMETOOLONG, kDosPathNotFound, kDosPathNotFound, kDosPathNotFound},
    {EACCES, kDosReadFault, kDosWriteProtected, kDosAccessDenied},
    {EPERM, kDosReadFault, kDosWriteProtected, kDosAccessDenied},
    {EROFS, kDosReadFault, kDosWriteProtected, kDosGeneralFailure},
    {EISDIR, kDosAccessDenied, kDosWriteProtected, kDosAccessDenied},
    {EMFILE, kDosTooManyOpenFiles, kDosTooManyOpenFiles, kDosGeneralFailure},
    {ENFILE, kDosTooManyOpenFiles, kDosTooManyOpenFiles, kDosGeneralFailure},
    {ENOEXEC, kDosReadFault, kDosWriteFault, kDosInvalidFormat},
    {ENOMEM, kDosReadFault, kDosWriteFault, kDosInsufficientMemory},
    {E2BIG, kDosReadFault, kDosWriteFault, kDosInsufficientMemory},
};
// EIO, ENOSPC on the directory itself, anything unforeseen.
constexpr HostErrorRow kOtherHostError = {0, kDosReadFault, kDosWriteFault, kDosGeneralFailure};

uint16_t Column(const HostErrorRow& row, HostErrorContext context) {
  switch (context) {
    case HostErrorContext::OpenForReading:
      return row.openForReading;
    case HostErrorContext::CreateOrWrite:
      return row.createOrWrite;
    case HostErrorContext::ExecuteProgram:
      return row.executeProgram;
  }
  return kDosGeneralFailure;
}

}  // namespace

uint16_t DosErrorFromHost(int error, HostErrorContext context) {
  for (const HostErrorRow& row : kHostErrors) {
    if (row.error == error) return Column(row, context);
  }
  return Column(kOtherHostError, context);
}

bool IsDiskFull(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

}  // namespace pc
