#include "pc/sound/synth/sb16_mixer.h"

#include <algorithm>
#include <cmath>

namespace pc {
namespace {

// The bits each register of the chip keeps; the rest read back as 0. Registers not listed
// (and the read-only interrupt status) ignore writes.
uint8_t KeptBits(uint8_t index) {
  if (index >= 0x30 && index <= 0x3A) return 0xF8;  // 5-bit volumes
  switch (index) {
    case 0x3B:
      return 0xC0;  // PC speaker
    case 0x3C:
      return 0x1F;  // output switches
    case 0x3D:
    case 0x3E:
      return 0x7F;  // input switches
    case 0x3F:
    case 0x40:
    case 0x41:
    case 0x42:
      return 0xC0;  // input and output gain
    case 0x43:
      return 0x01;  // automatic gain control
    case 0x44:
    case 0x45:
    case 0x46:
    case 0x47:
      return 0xF0;  // treble, bass
    case 0x80:
      return 0x0F;  // interrupt select
    case 0x81:
      return 0xEB;  // DMA select
    default:
      return 0x00;
  }
}

// The SB Pro registers are views onto pairs of the chip's 5-bit registers: a 4-bit value n
// per side becomes the 5-bit value 2n + 1, and reads give the top four of the five bits.
struct LegacyPair {
  uint8_t legacy;
  uint8_t left;
};
constexpr LegacyPair kLegacyPairs[] = {
    {Sb16Mixer::kLegacyVoice, Sb16Mixer::kVoiceLeft},
    {Sb16Mixer::kLegacyMaster, Sb16Mixer::kMasterLeft},
    {Sb16Mixer::kLegacyMidi, Sb16Mixer::kMidiLeft},
    {Sb16Mixer::kLegacyCd, Sb16Mixer::kCdLeft},
    {Sb16Mixer::kLegacyLine, Sb16Mixer::kLineLeft},
};

int LegacyLeftOf(uint8_t index) {
  for (const LegacyPair& pair : kLegacyPairs)
    if (pair.legacy == index) return pair.left;
  return -1;
}

uint8_t FromNibble(uint8_t nibble) {
  return uint8_t(((nibble << 1) | 1) << 3);
}
uint8_t ToNibble(uint8_t reg) {
  return uint8_t((reg >> 3) >> 1);
}

constexpr int kReferenceVolume = 24;  // the chip's reset volume, 0xC0 >> 3
constexpr int kVolumeStepDb = 2;
constexpr int kGainStepDb = 6;  // 1x, 2x, 4x, 8x

}  // namespace

Sb16Mixer::Sb16Mixer(uint16_t base) : base_(base) {
  Reset();
  // The card's resources as its jumpers set them: interrupt 5, DMA 1 and 5.
  registers_[0x80].store(0x02, std::memory_order_relaxed);
  registers_[0x81].store(0x22, std::memory_order_relaxed);
}

void Sb16Mixer::Reset() {
  for (int i = 0x01; i < 0x80; ++i) registers_[i].store(0, std::memory_order_relaxed);
  for (uint8_t i = kMasterLeft; i <= kMidiRight; ++i) registers_[i].store(0xC0);
  registers_[0x3C].store(0x1F);
  registers_[0x3D].store(0x15);
  registers_[0x3E].store(0x0B);
  for (uint8_t i = kTrebleLeft; i <= kBassRight; ++i) registers_[i].store(0x80);
}

uint8_t Sb16Mixer::In(uint16_t port) {
  if (port == base_ + kIndexOffset) return selected_.load(std::memory_order_relaxed);
  if (port == base_ + kDataOffset) return Read(selected_.load(std::memory_order_relaxed));
  return 0xFF;
}

void Sb16Mixer::Out(uint16_t port, uint8_t value) {
  if (port == base_ + kIndexOffset) {
    selected_.store(value, std::memory_order_relaxed);
  } else if (port == base_ + kDataOffset) {
    Write(selected_.load(std::memory_order_relaxed), value);
  }
}

uint8_t Sb16Mixer::Read(uint8_t index) const {
  int left = LegacyLeftOf(index);
  if (left >= 0) {
    return uint8_t(ToNibble(registers_[left].load()) << 4 | ToNibble(registers_[left + 1].load()));
  }
  if (index == kLegacyMic) return uint8_t((registers_[kMic].load() >> 3) >> 2);
  return registers_[index].load(std::memory_order_relaxed);
}

void Sb16Mixer::Write(uint8_t index, uint8_t value) {
  if (logEnabled_) writes_.push_back(MixerWrite{index, value});
  if (index == kReset) {
    Reset();
    return;
  }
  int left = LegacyLeftOf(index);
  if (left >= 0) {
    Store(uint8_t(left), FromNibble(value >> 4));
    Store(uint8_t(left + 1), FromNibble(value & 0x0F));
    return;
  }
  if (index == kLegacyMic) {
    Store(kMic, uint8_t((((value & 0x07) << 2) | 1) << 3));
    return;
  }
  Store(index, value);
}

void Sb16Mixer::Store(uint8_t index, uint8_t value) {
  registers_[index].store(value & KeptBits(index), std::memory_order_release);
}

std::vector<MixerWrite> Sb16Mixer::TakeWrites() {
  std::vector<MixerWrite> taken;
  taken.swap(writes_);
  return taken;
}

MixerLevels Sb16Mixer::Levels() const {
  MixerLevels levels;
  for (int side = 0; side < 2; ++side) {
    int midi = registers_[kMidiLeft + side].load(std::memory_order_acquire) >> 3;
    int master = registers_[kMasterLeft + side].load(std::memory_order_acquire) >> 3;
    int gain = registers_[kOutputGainLeft + side].load(std::memory_order_acquire) >> 6;
    int db = (midi - kReferenceVolume) * kVolumeStepDb +
             (master - kReferenceVolume) * kVolumeStepDb + gain * kGainStepDb;
    levels.gain[side] = db == 0 ? 1.0f : float(std::pow(10.0, db / 20.0));
    auto tone = [](uint8_t reg) { return std::clamp((int(reg >> 4) - 8) * 2, -14, 14); };
    levels.trebleDb[side] = tone(registers_[kTrebleLeft + side].load(std::memory_order_acquire));
    levels.bassDb[side] = tone(registers_[kBassLeft + side].load(std::memory_order_acquire));
  }
  return levels;
}

}  // namespace pc
