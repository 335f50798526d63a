// The BIOS keyboard: a queue of (character, scan code) pairs and the shift-flag bytes at
// 0040:0017 and 0040:0018 that follow the modifier keys live.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "pc/memory.h"

namespace pc {

// Bits of the shift-flag byte at 0040:0017.
enum ShiftFlag : uint8_t {
  kRightShift = 0x01,
  kLeftShift = 0x02,
  kCtrl = 0x04,
  kAlt = 0x08,
};

struct BiosKey {
  uint8_t character = 0;  // 0 (or 0xE0 for some enhanced keys) marks an extended key
  uint8_t scan = 0;
  // Modifiers that belong to this keystroke only: held in the shift flags from the moment the
  // key is read until the next key is asked for (the script driver's "key Shift+Ins").
  uint8_t heldFlags = 0;
  // The unshifted character of the key's place on the US keyboard, when the host layout's
  // character may differ (the window); 0 when the pair is already a US one (the script driver).
  // The pattern editor plays its piano keys by place, so that they lie alike on every layout.
  char usPosition = 0;
  // The physical key that typed it, for the front-ends that see keys go up (the window, the
  // script's "down"): its state is Keyboard::KeyHeld. 0 where no release will ever be told, as
  // on the design's keyboard.
  uint16_t hostKey = 0;

  uint16_t Word() const { return uint16_t(scan << 8 | character); }
  friend bool operator==(const BiosKey& a, const BiosKey& b) {
    return a.character == b.character && a.scan == b.scan;
  }
};

class Keyboard {
 public:
  static constexpr int kQueueSize = 64;

  explicit Keyboard(Memory& memory) : memory_(memory) {}

  // Front-end side. Returns false when the queue is full (the BIOS would beep).
  bool Push(BiosKey key);
  // The modifiers the host holds right now (bits of ShiftFlag); merged with the current
  // keystroke's own modifiers into the byte at 0040:0017.
  void SetHeldFlags(uint8_t flags);
  // A physical key went down or came up (BiosKey::hostKey; 0 is ignored). The BIOS keeps no
  // such state: a program that wants to know asks KeyHeld, as one that hooks the keyboard
  // interrupt would see the break codes.
  void KeyDown(uint16_t hostKey);
  void KeyUp(uint16_t hostKey);
  void AllKeysUp();  // the window lost the keyboard

  // Program side (INT 16h).
  bool Available() const { return count_ > 0; }
  bool Peek(BiosKey& key) const;
  bool Pop(BiosKey& key);  // makes the popped key's modifiers the transient ones
  void EndKeystroke();     // the program asks for the next key: transient modifiers go up
  void Clear();
  bool KeyHeld(uint16_t hostKey) const { return hostKey < kHostKeys && held_[hostKey]; }
  // The physical key of the keystroke the program handles now (popped last, until it asks for
  // the next); 0 when none or when its release is not known.
  uint16_t CurrentKey() const { return currentKey_; }

  uint8_t ShiftFlags() const { return memory_.Read8(kShiftFlagsAddress); }
  // INT 16h AH=12h: AL is the byte at 0040:0017, AH tells left and right Ctrl and Alt apart.
  uint16_t ExtendedShiftState() const;

 private:
  void PublishFlags();

  Memory& memory_;
  std::array<BiosKey, kQueueSize> queue_{};
  int head_ = 0;
  int count_ = 0;
  uint8_t hostFlags_ = 0;
  uint8_t keystrokeFlags_ = 0;
  static constexpr uint16_t kHostKeys = 1024;
  std::bitset<kHostKeys> held_;
  uint16_t currentKey_ = 0;
};

}  // namespace pc
