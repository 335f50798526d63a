#include "pc/sound/synth/mt32_patch_map.h"

namespace pc {

Mt32PatchMap::Mt32PatchMap() {
  keys_.fill(kNoSound);
  for (const Mt32RhythmKey& key : kMt32RhythmKeys) keys_[key.key & 0x7F] = key.gmKey;
}

bool Mt32PatchMap::Map(MidiMessage& message) const {
  if (message.length == 0) return true;
  uint8_t* b = message.bytes.data();
  // F0 41 dd 42 ...: a Roland data set for the GS model, which the MT-32 (model 16) ignores.
  if (b[0] == 0xF0) return !(message.length >= 4 && b[1] == 0x41 && b[3] == 0x42);
  if (b[0] < 0x80 || b[0] >= 0xF0 || message.length < 2) return true;
  const int channel = b[0] & 0x0F;
  const int kind = b[0] & 0xF0;
  if (kind == 0xC0) {
    // The rhythm part takes no program: the drum channel keeps its kit.
    if (channel != kRhythmChannel) b[1] = Program(b[1]);
    return true;
  }
  if (channel == kRhythmChannel && (kind == 0x80 || kind == 0x90 || kind == 0xA0)) {
    const uint8_t key = RhythmKey(b[1]);
    if (key == kNoSound) return false;
    b[1] = key;
  }
  return true;
}

}  // namespace pc
