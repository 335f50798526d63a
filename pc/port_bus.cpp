/*
 * Adds and removes device ranges, counting each change so callers can refresh a remembered device.
 */
#include "pc/port_bus.h"

namespace pc {

bool PortBus::Map(uint16_t first, uint16_t count, PortDevice& device) {
  if (rangeCount_ == kMaxRanges) return false;
  ranges_[rangeCount_++] = Range{first, count, &device};
  ++mapping_;
  return true;
}

void PortBus::Unmap(PortDevice& device) {
  int kept = 0;
  for (int i = 0; i < rangeCount_; ++i) {
    // Compacting keeps the order, on which DeviceAt's newest-first search depends.
    if (ranges_[i].device != &device) ranges_[kept++] = ranges_[i];
  }
  rangeCount_ = kept;
  ++mapping_;
}

}  // namespace pc
