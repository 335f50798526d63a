// Rendering helpers shared by the synthesizer's tests: Debian's GM + GS SoundFonts, offline.
#pragma once

#include <vector>

#include "pc/midi.h"
#include "pc/sound/synth/offline_renderer.h"
#include "signal.h"

namespace pc::test {

constexpr int kRate = 48000;
constexpr int64_t kMs = 1'000'000;

// Renders `frames` frames of the messages with a fresh synthesizer.
inline std::vector<float> RenderOffline(const std::vector<MidiMessage>& messages, int64_t frames,
                                        SynthOptions options = {}) {
  OfflineRenderer renderer(options);
  EXPECT_TRUE(renderer.Ready()) << renderer.Error();
  for (const MidiMessage& m : messages) renderer.Add(m);
  return renderer.Render(frames);
}

// Bank select, program change and one held note on `channel`.
inline std::vector<MidiMessage> Note(int channel, int bank, int program, int key,
                                     int64_t lengthNs = 600 * kMs) {
  uint8_t c = uint8_t(channel);
  return {Message(0, {uint8_t(0xB0 | c), 0x00, uint8_t(bank)}),
          Message(0, {uint8_t(0xC0 | c), uint8_t(program)}),
          Message(0, {uint8_t(0xB0 | c), 91, 0}),  // dry, so that sounds compare directly
          Message(0, {uint8_t(0xB0 | c), 93, 0}),
          Message(10 * kMs, {uint8_t(0x90 | c), uint8_t(key), 100}),
          Message(10 * kMs + lengthNs, {uint8_t(0x80 | c), uint8_t(key), 0})};
}

}  // namespace pc::test
