#include "pc/keyboard.h"

namespace pc {

bool Keyboard::Push(BiosKey key) {
  if (count_ == kQueueSize) return false;
  queue_[(head_ + count_) % kQueueSize] = key;
  ++count_;
  return true;
}

void Keyboard::SetHeldFlags(uint8_t flags) {
  hostFlags_ = flags & 0x0F;
  PublishFlags();
}

void Keyboard::KeyDown(uint16_t hostKey) {
  if (hostKey != 0 && hostKey < kHostKeys) held_[hostKey] = true;
}

void Keyboard::KeyUp(uint16_t hostKey) {
  if (hostKey < kHostKeys) held_[hostKey] = false;
}

void Keyboard::AllKeysUp() {
  held_.reset();
}

bool Keyboard::Peek(BiosKey& key) const {
  if (count_ == 0) return false;
  key = queue_[head_];
  return true;
}

bool Keyboard::Pop(BiosKey& key) {
  if (count_ == 0) return false;
  key = queue_[head_];
  head_ = (head_ + 1) % kQueueSize;
  --count_;
  keystrokeFlags_ = key.heldFlags & 0x0F;
  currentKey_ = key.hostKey;
  PublishFlags();
  return true;
}

void Keyboard::EndKeystroke() {
  keystrokeFlags_ = 0;
  currentKey_ = 0;
  PublishFlags();
}

void Keyboard::Clear() {
  head_ = 0;
  count_ = 0;
}

void Keyboard::PublishFlags() {
  uint8_t byte = memory_.Read8(kShiftFlagsAddress) & 0xF0;  // lock states stay as they are
  memory_.Write8(kShiftFlagsAddress, byte | hostFlags_ | keystrokeFlags_);
  uint8_t flags = hostFlags_ | keystrokeFlags_;
  // 0040:0018 bit 0 left Ctrl, bit 1 left Alt: the host does not tell sides apart for us, so a
  // held Ctrl or Alt counts as the left one.
  uint8_t second = memory_.Read8(kShiftFlags2Address) & 0xFC;
  if (flags & kCtrl) second |= 0x01;
  if (flags & kAlt) second |= 0x02;
  memory_.Write8(kShiftFlags2Address, second);
}

uint16_t Keyboard::ExtendedShiftState() const {
  uint8_t low = memory_.Read8(kShiftFlagsAddress);
  uint8_t left = memory_.Read8(kShiftFlags2Address);
  uint8_t high = 0;
  if (left & 0x01) high |= 0x01;  // left Ctrl
  if (left & 0x02) high |= 0x02;  // left Alt
  return uint16_t(high << 8 | low);
}

}  // namespace pc
