// export --gm-from-mt32: the bytes of a song made for the MT-32 as a General MIDI synthesizer
// is to get them, through the embedded synthesizer's MT-32 patch map.
#pragma once

#include "pc/midi.h"
#include "pc/sound/synth/mt32_patch_map.h"

namespace cli {

class GmFromMt32 final : public pc::MidiByteSink {
 public:
  explicit GmFromMt32(pc::MidiByteSink& out) : out_(out) {}
  // Before the music: the MT-32's bend range on every melodic channel, as registered
  // parameter 0 (then the null parameter, so that no later data entry changes it).
  void Start();
  // Whole messages are mapped (programs, rhythm keys) or dropped (GS messages, silent keys).
  void Byte(uint8_t value) override;

 private:
  pc::MidiByteSink& out_;
  pc::MidiAssembler assembler_;
  const pc::Mt32PatchMap map_;
};

}  // namespace cli
