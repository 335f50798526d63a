// The AWE32 card with the real embedded synthesizer behind it: the utility's run is where the
// samples must be in, and samples that cannot load leave a card that does not answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/sound/sound_system.h"

namespace pc {
namespace {

constexpr const char* kUtility = "/opt/sb16/AWEUTIL.COM";
constexpr const char* kUtilityTail = " /EM:GS /R:0 /C:0";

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
    return CreateSoundSystem(machine, options);
  }

  Machine machine;
};

TEST_F(CardSynthTest, SamplesThatCannotLoadSilenceTheCardWhenItsUtilityRuns) {
  std::string path = ::testing::TempDir() + "notewright-broken.sf2";
  std::ofstream(path) << "RIFF\x04\0\0\0sfbk this is no SoundFont";
  auto sound = Create(path);
  ASSERT_TRUE(Answers(machine, 0x330)) << sound->Problem();
  machine.dos.Exec().beforeChild(kUtility, kUtilityTail);
  EXPECT_NE(sound->Problem().find("synthesizer"), std::string::npos) << sound->Problem();
  EXPECT_FALSE(Answers(machine, 0x330));
  EXPECT_FALSE(Answers(machine, 0x300));
  std::remove(path.c_str());
}

TEST_F(CardSynthTest, AfterTheUtilityANoteOnTheCardsPortSounds) {
  // The disk driver writes what the device would play: raw stereo floats.
  std::string capture = ::testing::TempDir() + "notewright-card.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  auto sound = Create("");
  std::string before = sound->Problem();
  machine.dos.Exec().beforeChild(kUtility, kUtilityTail);
  EXPECT_EQ(sound->Problem(), before);  // nothing about the synthesizer was added
  machine.ports.Out(0x331, 0x3F);
  ASSERT_EQ(machine.ports.In(0x330), 0xFE);
  for (uint8_t byte : {0x90, 0x3C, 0x7F}) machine.ports.Out(0x330, byte);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  sound->Silence();
  sound.reset();
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  std::ifstream file(capture, std::ios::binary);
  std::vector<float> samples;
  float sample = 0;
  while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
  std::remove(capture.c_str());
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(samples.size(), 48000u / 10);
  EXPECT_GT(peak, 0.01f);
}

}  // namespace
}  // namespace pc
