// Rendering helpers shared by the synthesizer's tests: Debian's GM + GS SoundFonts, offline.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "pc/midi.h"
#include "pc/sound/synth/offline_renderer.h"
#include "signal.h"

namespace pc::test {

constexpr int kRate = 48000;
constexpr int64_t kMs = 1'000'000;

// A directory of the test's own under the temporary directory, removed at the end: tests of
// other builds, or of this one in parallel, run beside it and never share a name with it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "synth-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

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
