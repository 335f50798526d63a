// The mixer panel's sliders as a listener hears them: one soundtrack played by the player and
// rendered offline by the embedded synthesizer, as `notewright render` does, with the panel
// moving the sliders of the renderer's mixer chip while the music plays.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cli/offline_run.h"
#include "editor/dialogs/mixer_panel.h"
#include "editor/tests/key_steps.h"
#include "pc/sound/synth/offline_renderer.h"
#include "pc/sound/synth/tests/bands.h"
#include "pc/sound/synth/tests/signal.h"
#include "song/pattern_codec.h"
#include "song/soundtrack.h"

namespace {

constexpr int kRateHz = 48000;
constexpr int64_t kSongFrames = 2 * kRateHz;
// The panel moves its slider here, half a second into the song.
constexpr int64_t kChangeFrame = kRateHz / 2;
// Measured from a little after the change, for 2^15 frames (0.68 s).
constexpr int64_t kMeasureFrame = kChangeFrame + kRateHz / 10;
constexpr size_t kMeasureFrames = 1 << 15;

// A piano chord over a low note, struck on rows 0, 4 and 8, ended by End Pattern at row 12:
// bright harmonics and a deep bass in the same two seconds.
std::vector<uint8_t> ChordSong() {
  pc::Machine machine;
  song::Soundtrack soundtrack;
  song::NewSong(soundtrack, machine.dos, {});
  song::SongHeader& header = soundtrack.header;
  header.patternCount() = 1;
  header.orderEntry(0) = 0;
  header.orderEntry(1) = song::kOrderStop;
  std::array<uint8_t, song::pattern::kBlockBytes> pattern{};
  using song::pattern::CellOffset;
  using song::pattern::Plane;
  const std::array<uint8_t, 5> notes = {25, 49, 53, 56, 73};  // C-2, C-4, E-4, G-4, C-6
  for (int row : {0, 4, 8}) {
    for (size_t track = 0; track < notes.size(); ++track) {
      pattern[CellOffset(int(track), Plane::Note, row)] = notes[track];
    }
  }
  pattern[CellOffset(0, Plane::Effect, 12)] = 0x0F;
  std::vector<uint8_t> file(header.bytes.begin(), header.bytes.end());
  std::array<uint8_t, song::kMaxPatternCodeBytes> code;
  size_t length = song::CompressPattern(pattern, code);
  file.insert(file.end(), code.begin(), code.begin() + long(length));
  return file;
}

std::vector<pc::MidiMessage> SongMessages() {
  cli::RunRecord record;
  std::string error;
  EXPECT_EQ(cli::RunOffline(ChordSong(), {}, record, error), 0) << error;
  EXPECT_EQ(record.end, cli::RunEnd::StopEntry);
  EXPECT_FALSE(record.messages.empty());
  return record.messages;
}

std::vector<float> Measured(const std::vector<float>& stereo) {
  std::vector<float> mono = pc::test::Side(stereo);
  return std::vector<float>(mono.begin() + kMeasureFrame,
                            mono.begin() + kMeasureFrame + long(kMeasureFrames));
}

// Renders the song; at kChangeFrame the panel opens on the renderer's chip and takes `keys`.
std::vector<float> Render(const std::vector<pc::MidiMessage>& messages,
                          const std::vector<pc::BiosKey>& keys) {
  pc::OfflineRenderer renderer;
  EXPECT_TRUE(renderer.Ready()) << renderer.Error();
  for (const pc::MidiMessage& m : messages) renderer.Add(m);
  std::vector<float> samples = renderer.Render(kChangeFrame);
  if (!keys.empty()) {
    editor::testing::PanelRig rig;
    rig.machine.ports.Map(uint16_t(rig.editor.midiMode.mixerBase + 4), 2, renderer.Mixer());
    for (const pc::BiosKey& key : keys) rig.steps.Key(key);
    rig.steps.Key(editor::testing::kEsc);
    editor::MixerPanel(rig.editor);
    EXPECT_TRUE(rig.steps.Done());
  }
  std::vector<float> rest = renderer.Render(kSongFrames - kChangeFrame);
  samples.insert(samples.end(), rest.begin(), rest.end());
  return samples;
}

class MixerSound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    messages_ = new std::vector<pc::MidiMessage>(SongMessages());
    untouched_ = new std::vector<float>(Render(*messages_, {}));
  }
  static void TearDownTestSuite() {
    delete messages_;
    delete untouched_;
  }
  static std::vector<pc::MidiMessage>* messages_;
  static std::vector<float>* untouched_;
};

std::vector<pc::MidiMessage>* MixerSound::messages_ = nullptr;
std::vector<float>* MixerSound::untouched_ = nullptr;

// Down three times on Midi takes it from 24 to 12 of 31: twelve steps of the chip's 2 dB.
TEST_F(MixerSound, LoweringTheMidiSliderLowersTheMusicWhileItPlays) {
  std::vector<float> lowered = Render(*messages_, {{0, 0x50}, {0, 0x50}, {0, 0x50}});
  ASSERT_EQ(lowered.size(), untouched_->size());
  // Before the change not one sample differs.
  for (int64_t i = 0; i < kChangeFrame * 2; ++i)
    ASSERT_EQ(lowered[size_t(i)], (*untouched_)[size_t(i)]) << i;
  double before = pc::test::Rms(Measured(*untouched_));
  double after = pc::test::Rms(Measured(lowered));
  ASSERT_GT(before, 0.005) << "the song is audible";
  EXPECT_NEAR(pc::test::Db(after / before), -24.0, 0.3);
}

// Treble from its middle (8, flat) to the top (15, +14 dB): four Up steps of 2, the last one
// stopping at 15. The high band gains, the low band stays.
TEST_F(MixerSound, RaisingTrebleBrightensTheHighBandOnly) {
  const pc::BiosKey right{0, 0x4D}, up{0, 0x48};
  std::vector<float> bright = Render(*messages_, {right, right, right, right, up, up, up, up});
  std::vector<float> plain = Measured(*untouched_);
  std::vector<float> raised = Measured(bright);
  double high = pc::test::EnergyDb(pc::test::BandEnergy(raised, kRateHz, 8000, 16000),
                                   pc::test::BandEnergy(plain, kRateHz, 8000, 16000));
  double low = pc::test::EnergyDb(pc::test::BandEnergy(raised, kRateHz, 40, 300),
                                  pc::test::BandEnergy(plain, kRateHz, 40, 300));
  EXPECT_GT(high, 11.0);
  EXPECT_LT(high, 15.0);
  EXPECT_NEAR(low, 0.0, 1.0);
}

}  // namespace
