// Placeholder until the DOS services land: every request fails with "invalid function".
#include "pc/dos.h"

#include "pc/machine.h"

namespace pc {

struct DosServices::Impl {};

DosServices::DosServices(Machine& machine, DosConfig config)
    : impl_(std::make_unique<Impl>()), machine_(machine), config_(std::move(config)) {}
DosServices::~DosServices() = default;

DosResult DosServices::Call(const DosRequest&) {
  DosResult result;
  result.carry = true;
  result.ax = kDosInvalidFunction;
  return result;
}

uint16_t DosServices::LargestFreeBlock() const { return 0; }
int DosServices::OpenHandleCount() const { return 0; }

}  // namespace pc
