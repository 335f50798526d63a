/*
 * Writes the bend-range setup straight to the sink, then gathers later bytes into messages and
 * passes on only what the patch map keeps.
 */
#include "cli/gm_from_mt32.h"

namespace cli {

void GmFromMt32::Start() {
  for (int channel = 0; channel < 16; ++channel) {
    if (channel == pc::Mt32PatchMap::kRhythmChannel) continue;
    const uint8_t status = uint8_t(0xB0 | channel);
    const uint8_t rpn[][2] = {{101, 0}, {100, 0},   {6, pc::kMt32BendRangeSemitones},
                              {38, 0},  {101, 127}, {100, 127}};
    for (const auto& controller : rpn) {
      out_.Byte(status);
      out_.Byte(controller[0]);
      out_.Byte(controller[1]);
    }
  }
}

void GmFromMt32::Byte(uint8_t value) {
  pc::MidiMessage message;
  // Nothing goes out until Feed has a complete message; a false from Map then drops that message
  // whole.
  if (!assembler_.Feed(value, message) || !map_.Map(message)) return;
  for (int i = 0; i < message.length; ++i) out_.Byte(message.bytes[i]);
}

}  // namespace cli
