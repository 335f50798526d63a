/*
 * Turns a MIDI byte stream into whole messages and reads the clock setting. Feed collects bytes in
 * pending_ and copies them to out once MidiDataBytes, or F7 for an exclusive, says the message is
 * complete. Between calls, length_, status_ and inSysEx_ carry the state, so bytes must arrive in
 * stream order.
 */
#include "pc/midi.h"

namespace pc {

bool MidiClockSettingOn(std::string_view value) {
  if (value.size() != 2) return false;
  // Setting bit 0x20 folds ASCII case: 'O' (0x4F) becomes 'o' (0x6F).
  return (value[0] | 0x20) == 'o' && (value[1] | 0x20) == 'n';
}

int MidiDataBytes(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    case 0xF0:
      switch (status) {
        case 0xF1:
        case 0xF3:
          return 1;
        case 0xF2:
          return 2;
        default:
          return 0;
      }
    default:
      return 2;
  }
}

bool MidiAssembler::Feed(uint8_t value, MidiMessage& out) {
  if (value >= 0xF8) {  // real-time: a message of its own, the pending one stays pending
    out.length = 1;
    out.bytes[0] = value;
    return true;
  }
  if (inSysEx_) {
    if (value == 0xF7) {
      if (length_ < MidiMessage::kCapacity) pending_[length_++] = value;
      inSysEx_ = false;
      out.length = uint8_t(length_);
      for (int i = 0; i < length_; ++i) out.bytes[i] = pending_[i];
      length_ = 0;
      return true;
    }
    // The interrupting status byte is not lost: it falls through and starts its own message below.
    if (StartsMidiMessage(value, inSysEx_)) {
      inSysEx_ = false;  // an unterminated exclusive message is dropped
      length_ = 0;
    } else {
      // Bytes beyond kCapacity are swallowed, so pending_ cannot overflow.
      if (length_ < MidiMessage::kCapacity) pending_[length_++] = value;
      return false;
    }
  }
  if (StartsMidiMessage(value, inSysEx_)) {
    length_ = 0;
    if (value == 0xF0) {
      inSysEx_ = true;
      status_ = 0;
      pending_[length_++] = value;
      return false;
    }
    status_ = value >= 0xF0 ? 0 : value;  // system common cancels running status
    pending_[length_++] = value;
    if (MidiDataBytes(value) == 0) {
      out.length = 1;
      out.bytes[0] = value;
      length_ = 0;
      return true;
    }
    return false;
  }
  // Running status: after 90 3C 40, a lone 3E gets 90 put back before it.
  if (length_ == 0) {
    if (status_ == 0) return false;
    pending_[length_++] = status_;
  }
  pending_[length_++] = value;
  // The status byte is not counted: 90 3C 40 gives 3 - 1 = 2.
  if (length_ - 1 == MidiDataBytes(pending_[0])) {
    out.length = uint8_t(length_);
    for (int i = 0; i < length_; ++i) out.bytes[i] = pending_[i];
    length_ = 0;
    return true;
  }
  return false;
}

}  // namespace pc
