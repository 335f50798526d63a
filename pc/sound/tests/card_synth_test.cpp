// The AWE32 card with the real embedded synthesizer behind it: the utility's run is where the
// samples must be in, and samples that cannot load leave a card that does not answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/sdl/audio_out.h"
#include "pc/sound/sound_system.h"
#include "pc/sound/synth/embedded_synth.h"

namespace pc {
namespace {

constexpr const char* kUtility = "/opt/sb16/AWEUTIL.COM";
constexpr const char* kUtilityTail = " /EM:GS /R:0 /C:0";

// A file name of this process's own: other test runs on the same host (another build's) must
// not write or remove it meanwhile.
std::string ScratchFile(const std::string& name) {
  return ::testing::TempDir() + "notewright-" + std::to_string(getpid()) + "-" + name;
}

bool Answers(Machine& machine, uint16_t base) {
  machine.ports.Out(uint16_t(base + 1), 0xFF);
  return machine.ports.In(base) == 0xFE;
}

class CardSynthTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 0); }

  std::unique_ptr<SoundSystem> Create(const std::string& soundFont) {
    SoundOptions options;
    options.midiOut = "synth";
    options.blaster = "A220 I5 D1 H5 P330 T6";
    options.soundFont = soundFont;
    options.audio = true;
    options.audioOutput = MakeSdlAudioOutput;
    return CreateSoundSystem(machine, options);
  }

  Machine machine;
};

TEST_F(CardSynthTest, SamplesThatCannotLoadSilenceTheCardWhenItsUtilityRuns) {
  std::string path = ScratchFile("broken.sf2");
  std::ofstream(path) << "RIFF\x04\0\0\0sfbk this is no SoundFont";
  auto sound = Create(path);
  ASSERT_TRUE(Answers(machine, 0x330)) << sound->Problem();
  machine.dos.Exec().beforeChild(kUtility, kUtilityTail);
  EXPECT_NE(sound->Problem().find("synthesizer"), std::string::npos) << sound->Problem();
  EXPECT_FALSE(Answers(machine, 0x330));
  EXPECT_FALSE(Answers(machine, 0x300));
  std::remove(path.c_str());
}

TEST_F(CardSynthTest, ABadSoundFontOfAListIsNamedAndTheCardStillPlays) {
  std::string path = ScratchFile("broken.sf2");
  std::ofstream(path) << "RIFF\x04\0\0\0sfbk this is no SoundFont";
  auto sound = Create(path + ":" + kGmSoundFont);
  ASSERT_TRUE(Answers(machine, 0x330)) << sound->Problem();
  machine.dos.Exec().beforeChild(kUtility, kUtilityTail);
  EXPECT_NE(sound->Problem().find(path + " is not a SoundFont"), std::string::npos)
      << sound->Problem();
  EXPECT_TRUE(Answers(machine, 0x330));
  std::remove(path.c_str());
}

// Frames of the capture file so far: SDL's disk driver writes what the device would play,
// stereo floats.
int64_t CapturedFrames(const std::string& capture) {
  std::error_code error;
  auto bytes = std::filesystem::file_size(capture, error);
  return error ? 0 : int64_t(bytes / (2 * sizeof(float)));
}

// No fixed sleep: the test waits until the capture holds the audio that must carry the note,
// counted in frames from the frame the capture had reached when the note was sent: the
// synthesizer's latency, two device buffers (the one being rendered and the one being written)
// and 300 ms of the note itself. Only a capture that never gets there (ten seconds) fails.
TEST_F(CardSynthTest, AfterTheUtilityANoteOnTheCardsPortSounds) {
  std::string capture = ScratchFile("card.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  auto sound = Create("");
  std::string before = sound->Problem();
  machine.dos.Exec().beforeChild(kUtility, kUtilityTail);
  EXPECT_EQ(sound->Problem(), before);  // nothing about the synthesizer was added
  machine.ports.Out(0x331, 0x3F);
  ASSERT_EQ(machine.ports.In(0x330), 0xFE);
  const int rate = SynthOptions{}.sampleRateHz;
  const int64_t latencyFrames = SynthOptions{}.latencyNs * rate / 1'000'000'000;
  const int64_t bufferFrames = AudioOutOptions{}.bufferFrames;
  const int64_t noteFrame = CapturedFrames(capture);
  for (uint8_t byte : {0x90, 0x3C, 0x7F}) machine.ports.Out(0x330, byte);
  const int64_t wanted = noteFrame + latencyFrames + 2 * bufferFrames + rate * 3 / 10;
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (CapturedFrames(capture) < wanted && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  sound->Silence();
  sound.reset();
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  std::ifstream file(capture, std::ios::binary);
  std::vector<float> samples;
  float sample = 0;
  while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
  std::remove(capture.c_str());
  ASSERT_GE(int64_t(samples.size()) / 2, wanted) << "the audio stopped";
  // Only the frames the wait was for count: what the device went on to play while it was shut
  // down must not carry a note that came too late.
  float peakBefore = 0, peakAfter = 0;
  for (size_t i = 0; i < size_t(2 * wanted); ++i) {
    float& peak = int64_t(i / 2) < noteFrame ? peakBefore : peakAfter;
    peak = std::max(peak, std::fabs(samples[i]));
  }
  EXPECT_LT(peakBefore, 1e-4f) << "sound before the note was sent";
  EXPECT_GT(peakAfter, 0.01f) << "no note within the synthesizer's latency, two buffers and 300 ms";
}

}  // namespace
}  // namespace pc
