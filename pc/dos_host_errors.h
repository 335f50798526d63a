// One table from host errors (errno) to the DOS error codes the services answer, with a column
// for each kind of request, since the same host error means a different thing to the program
// depending on what it asked for.
#pragma once

#include <cstdint>

namespace pc {

enum class HostErrorContext : uint8_t {
  OpenForReading,  // 3Dh with read access
  CreateOrWrite,   // 3Ch, 3Dh with write access, 40h
  ExecuteProgram,  // 4Bh
};

uint16_t DosErrorFromHost(int error, HostErrorContext context);

// The disk ran full: a write stops short instead of failing.
bool IsDiskFull(int error);

}  // namespace pc
