/*
 * Listens to what the synthesizer renders, by level, balance, pitch and difference instead of
 * stored audio. Most tests build messages with Note, render them through RenderOffline with a
 * fresh synthesizer each time, and compare the result with a second render. The later ones drive
 * EmbeddedSynth directly to cover loading: WaitLoaded gives the outcome and Error the reason, and
 * a synthesizer without a SoundFont must still take messages and keep time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "pc/sound/synth/embedded_synth.h"
#include "synth_fixture.h"

namespace pc {
namespace {

using namespace test;

// 36000 frames, or 750 ms; the last message of a default Note is stamped 610 ms.
constexpr int64_t kFrames = kRate * 3 / 4;
constexpr double kAudible = 0.005;  // RMS of a clearly heard note is around 0.02..0.1

// How different two renders are, relative to the louder one: 0 for the same sound.
double Difference(const std::vector<float>& a, const std::vector<float>& b) {
  // Both renders must have the same length, and at least one must sound, or the division is 0/0.
  // The result can pass 1: equally loud, unrelated sounds give about 1.4, and a sound against its
  // own inverse gives 2.
  std::vector<float> d(a.size());
  for (size_t i = 0; i < a.size(); ++i) d[i] = a[i] - b[i];
  return Rms(d) / std::max(Rms(a), Rms(b));
}

TEST(EmbeddedSynthSound, PianoVariationAndElectronicDrumsAreDistinctAudibleSounds) {
  struct Sound {
    const char* what;
    std::vector<MidiMessage> messages;
  };
  const Sound sounds[] = {
      {"piano", Note(0, 0, 0, 60)},
      {"electric piano 1", Note(0, 0, 4, 60)},
      {"its bank 8 variation", Note(0, 8, 4, 60)},
      {"standard set snare", Note(9, 0, 0, 38)},
      {"electronic set snare", Note(9, 0, 24, 38)},
  };
  std::vector<std::vector<float>> renders;
  for (const Sound& s : sounds) {
    renders.push_back(RenderOffline(s.messages, kFrames));
    EXPECT_GT(Rms(renders.back()), kAudible) << s.what;
  }
  // Each pair is compared once, ten for the five sounds, so a variation or drum set that silently
  // fell back to another entry's tone would show up as a difference near 0.
  for (size_t a = 0; a < renders.size(); ++a)
    for (size_t b = a + 1; b < renders.size(); ++b)
      EXPECT_GT(Difference(renders[a], renders[b]), 0.2)
          << sounds[a].what << " vs " << sounds[b].what;
}

TEST(EmbeddedSynthSound, MissingGsTonesFallBackAsAGsModuleDoes) {
  struct Case {
    const char* what;
    std::vector<MidiMessage> missing;
    std::vector<MidiMessage> substitute;
  };
  const Case cases[] = {
      // The GS add-on has no bank 8 of program 27: the capital tone plays.
      {"tone 27 of bank 8", Note(0, 8, 27, 64), Note(0, 0, 27, 64)},
      // No drum set 127: the standard set plays.
      {"drum set 127", Note(9, 0, 127, 38), Note(9, 0, 0, 38)},
  };
  // The substitute has to match sample for sample, not just sound alike.
  for (const Case& c : cases) {
    std::vector<float> played = RenderOffline(c.missing, kFrames);
    EXPECT_GT(Rms(played), kAudible) << c.what;
    EXPECT_EQ(played, RenderOffline(c.substitute, kFrames)) << c.what;
  }
  // The preset table must also report the substitution. The two lookups that must not fall back
  // are the bank 8 variation and the electronic drum set, which the test above expects to sound
  // different from their base tones.
  EmbeddedSynth synth;
  ASSERT_TRUE(synth.WaitLoaded());
  EXPECT_TRUE(synth.Presets().Resolve(false, 8, 27).fallback);
  EXPECT_TRUE(synth.Presets().Resolve(true, 0, 127).fallback);
  EXPECT_FALSE(synth.Presets().Resolve(false, 8, 4).fallback);
  EXPECT_FALSE(synth.Presets().Resolve(true, 0, 24).fallback);
}

TEST(EmbeddedSynthSound, ChannelMessagesShapeTheNote) {
  const std::vector<MidiMessage> plain = Note(0, 0, 73, 72);  // flute: a steady tone
  const std::vector<float> reference = RenderOffline(plain, kFrames);
  struct Case {
    const char* what;
    std::vector<MidiMessage> extra;
    std::function<void(const std::vector<float>&)> check;
  };
  const int64_t half = kFrames / 2;
  const Case cases[] = {
      {"pan hard left",
       {Message(0, {0xB0, 10, 0})},
       [&](const std::vector<float>& out) {
         // The balance is measured against the reference's own, so a tone that is not centred to
         // begin with does not count as panning.
         double centre = Db(Rms(Side(reference, 0)) / Rms(Side(reference, 1)));
         EXPECT_GT(Db(Rms(Side(out, 0)) / Rms(Side(out, 1))), centre + 6);
       }},
      {"pan hard right",
       {Message(0, {0xB0, 10, 127})},
       [&](const std::vector<float>& out) {
         double centre = Db(Rms(Side(reference, 0)) / Rms(Side(reference, 1)));
         EXPECT_LT(Db(Rms(Side(out, 0)) / Rms(Side(out, 1))), centre - 6);
       }},
      {"volume 0",
       {Message(0, {0xB0, 7, 0})},
       [](const std::vector<float>& out) { EXPECT_LT(Rms(out), 1e-4); }},
      {"all notes off midway",
       {Message(250 * kMs, {0xB0, 123, 0})},
       [&](const std::vector<float>& out) {
         // The second half starts at 375 ms, 125 ms after the stamp of the all-notes-off message,
         // which leaves time for the release.
         EXPECT_LT(Rms(Side(out), size_t(half)), Rms(Side(reference), size_t(half)) / 10);
       }},
      {"pitch bend up two semitones",
       {Message(0, {0xE0, 0x7F, 0x7F})},
       [&](const std::vector<float>& out) {
         // The bend is the 14-bit maximum, 16383 around a centre of 8192, so the ratio should be
         // near 2^(2/12) = 1.122. Key 72 is about 523 Hz and moves to about 587 Hz; the 300 Hz
         // floor keeps the search from settling an octave too low, at 262 Hz.
         double ratio = Fundamental(Side(out), kRate, 300, 2000) /
                        Fundamental(Side(reference), kRate, 300, 2000);
         EXPECT_NEAR(ratio, std::pow(2.0, 2 / 12.0), 0.02);
       }},
      {"modulation",
       {Message(0, {0xB0, 1, 127})},
       [&](const std::vector<float>& out) { EXPECT_GT(Difference(out, reference), 0.05); }},
  };
  // Without this the volume 0 case would also pass on a synthesizer that makes no sound at all.
  EXPECT_GT(Rms(reference), kAudible);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MidiMessage> messages = plain;
    // The extras go behind the note-off although they are stamped earlier: their time, not their
    // place in the list, has to decide when they act.
    messages.insert(messages.end(), c.extra.begin(), c.extra.end());
    c.check(RenderOffline(messages, kFrames));
  }
}

TEST(EmbeddedSynthSound, SilenceEndsEveryNoteAtTheNextBlock) {
  OfflineRenderer renderer;
  ASSERT_TRUE(renderer.Ready());
  // No note-off is ever sent, so apart from natural decay only Silence can end these notes.
  for (int channel : {0, 3, 9})
    renderer.Add(0, {uint8_t(0x90 | channel), uint8_t(channel == 9 ? 49 : 60), 110});
  std::vector<float> before = renderer.Render(kRate / 4);
  renderer.Synth().Silence();
  renderer.Render(kRate / 2);  // the release
  std::vector<float> after = renderer.Render(kRate / 4);
  EXPECT_GT(Rms(before), kAudible);
  EXPECT_LT(Rms(after), Rms(before) / 100);
}

class BadSoundFont : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty path the files below would land in the working directory.
    ASSERT_FALSE(scratch.Path().empty());
    dir = scratch.Path();
    std::ofstream(dir / "notes.txt") << "RIFF? no, a shopping list\n";
    std::ofstream(dir / "empty.sf2");
  }
  ScratchDir scratch;
  std::filesystem::path dir;
};

TEST_F(BadSoundFont, IsAnErrorMessageAndSilenceNeverACrash) {
  // Four ways to fail: no such file, a directory, a file of plain text and a file of no bytes.
  const std::string paths[] = {(dir / "missing.sf2").string(), dir.string(),
                               (dir / "notes.txt").string(), (dir / "empty.sf2").string()};
  for (bool background : {false, true}) {
    for (const std::string& path : paths) {
      SCOPED_TRACE(path);
      EmbeddedSynth synth(SynthOptions{path});
      if (background) synth.Load();
      EXPECT_FALSE(synth.WaitLoaded());
      EXPECT_FALSE(synth.Ready());
      EXPECT_NE(synth.Error().find(path), std::string::npos) << synth.Error();
      // The machine goes on: messages are taken and time flows, in silence.
      synth.StartClock(0);
      synth.Send(Message(0, {0x90, 60, 100}));
      // Filled with ones, so Render has to write the silence itself; a buffer left untouched
      // fails.
      std::vector<float> out(2 * 4096, 1.0f);
      synth.Render(out.data(), 4096);
      EXPECT_EQ(Rms(out), 0.0);
      EXPECT_EQ(synth.FramePosition(), 4096);
    }
  }
}

TEST(EmbeddedSynthLoading, BackgroundLoadIsReadyForEveryWaiter) {
  EmbeddedSynth synth;
  EXPECT_EQ(synth.Error(), "");
  synth.Load();
  bool other = false;
  std::thread waiter([&] { other = synth.WaitLoaded(); });
  // EXPECT and not ASSERT: returning here with the thread still joinable would terminate the
  // process.
  EXPECT_TRUE(synth.WaitLoaded()) << synth.Error();
  // The join must come before `other` is read, since the thread writes it without a lock.
  waiter.join();
  EXPECT_TRUE(other);
  EXPECT_EQ(synth.Error(), "");
}

}  // namespace
}  // namespace pc
