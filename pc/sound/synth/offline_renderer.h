// Rendering without a clock, for the command-line tools and the tests: the same synthesizer,
// the same block-exact placement of messages and the same mixer defaults as the audio
// callback, in simulated time. The same input always gives the same samples.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "pc/midi.h"
#include "pc/sound/synth/embedded_synth.h"
#include "pc/sound/synth/sb16_mixer.h"

namespace pc {

class OfflineRenderer {
 public:
  // Loads the SoundFonts on the calling thread; check Ready() / Error().
  explicit OfflineRenderer(SynthOptions options = {});

  bool Ready() const { return synth_.Ready(); }
  std::string Error() const { return synth_.Error(); }

  // A message at its machine time (timeNs); any order, kept stable for equal times.
  void Add(const MidiMessage& message);
  void Add(int64_t timeNs, std::initializer_list<uint8_t> bytes);

  // Renders the next `frames` frames of interleaved stereo, applying the added messages that
  // fall due. Successive calls continue where the last one ended.
  std::vector<float> Render(int64_t frames);
  // Renders everything added up to `tailNs` past the last message and writes it as a 16-bit
  // stereo WAV file (WavWriter). False with a reason in `error` when the file cannot be written.
  bool WriteWav(const std::string& path, int64_t tailNs, std::string& error);

  // The chip whose registers shape the output (its reset values unless a caller writes it).
  Sb16Mixer& Mixer() { return mixer_; }
  EmbeddedSynth& Synth() { return synth_; }
  int64_t FramesFor(int64_t durationNs) const;

 private:
  void FeedUpTo(int64_t endFrame);

  Sb16Mixer mixer_;
  EmbeddedSynth synth_;
  std::vector<MidiMessage> messages_;
  bool sorted_ = true;
  size_t nextMessage_ = 0;
  int64_t lastNs_ = 0;  // the latest time of any message added
};

}  // namespace pc
