#include "pc/port_bus.h"

namespace pc {

bool PortBus::Map(uint16_t first, uint16_t count, PortDevice& device) {
  if (rangeCount_ == kMaxRanges) return false;
  ranges_[rangeCount_++] = Range{first, count, &device};
  return true;
}

void PortBus::Unmap(PortDevice& device) {
  int kept = 0;
  for (int i = 0; i < rangeCount_; ++i) {
    if (ranges_[i].device != &device) ranges_[kept++] = ranges_[i];
  }
  rangeCount_ = kept;
}

PortDevice* PortBus::DeviceAt(uint16_t port) const {
  // Newest mapping first, so a test can shadow a standard device with a scripted one.
  for (int i = rangeCount_ - 1; i >= 0; --i) {
    const Range& range = ranges_[i];
    if (port >= range.first && uint32_t(port) < uint32_t(range.first) + range.count) {
      return range.device;
    }
  }
  return nullptr;
}

uint8_t PortBus::In(uint16_t port) {
  PortDevice* device = DeviceAt(port);
  return device ? device->In(port) : 0xFF;
}

void PortBus::Out(uint16_t port, uint8_t value) {
  if (PortDevice* device = DeviceAt(port)) device->Out(port, value);
}

}  // namespace pc
