// The Sound Blaster 16 mixer chip: an index port at base + 4 and a data port at base + 5 in
// front of a register file. The register file is atomic so that the audio callback reads the
// output levels without a lock while the mixer panel writes them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "pc/port_bus.h"

namespace pc {

struct MixerWrite {
  uint8_t index = 0;
  uint8_t value = 0;  // as written to the data port, before the chip masks unused bits
  bool operator==(const MixerWrite&) const = default;
};

// What the synthesizer's output stage takes from the chip, per side (0 left, 1 right).
struct MixerLevels {
  // MIDI volume x master volume x output gain as a linear factor; 1 at the chip's reset values
  // (MIDI and master 24 of 31, gain 1x), so that the synthesizer plays at its own level until
  // someone touches the mixer.
  std::array<float, 2> gain{1.0f, 1.0f};
  std::array<int, 2> trebleDb{0, 0};  // -14..+14 in 2 dB steps
  std::array<int, 2> bassDb{0, 0};
  bool operator==(const MixerLevels&) const = default;
};

class Sb16Mixer : public PortDevice {
 public:
  static constexpr uint16_t kIndexOffset = 4;
  static constexpr uint16_t kDataOffset = 5;

  // Registers of the chip that the program and its tools use.
  enum Register : uint8_t {
    kReset = 0x00,
    kLegacyVoice = 0x04,
    kLegacyMic = 0x0A,
    kLegacyMaster = 0x22,
    kLegacyMidi = 0x26,
    kLegacyCd = 0x28,
    kLegacyLine = 0x2E,
    kMasterLeft = 0x30,
    kMasterRight = 0x31,
    kVoiceLeft = 0x32,
    kVoiceRight = 0x33,
    kMidiLeft = 0x34,
    kMidiRight = 0x35,
    kCdLeft = 0x36,
    kCdRight = 0x37,
    kLineLeft = 0x38,
    kLineRight = 0x39,
    kMic = 0x3A,
    kOutputGainLeft = 0x41,
    kOutputGainRight = 0x42,
    kTrebleLeft = 0x44,
    kTrebleRight = 0x45,
    kBassLeft = 0x46,
    kBassRight = 0x47,
  };

  // `base` is the card's I/O base (BLASTER's A field); map ports base + 4 and base + 5 to it.
  explicit Sb16Mixer(uint16_t base = 0x220);

  uint16_t Base() const { return base_; }

  // PortDevice: base + 4 selects a register, base + 5 reads or writes it.
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  // Register access as through the ports (a write is recorded, register 0 resets the chip).
  uint8_t Read(uint8_t index) const;
  void Write(uint8_t index, uint8_t value);
  // The chip's power-on values.
  void Reset();

  // The audio side: no lock, no allocation.
  MixerLevels Levels() const;

  // Every register write, in order (on from construction; the panel writes 14 registers per
  // change, so the log stays small).
  void EnableLog(bool on) { logEnabled_ = on; }
  const std::vector<MixerWrite>& Writes() const { return writes_; }
  std::vector<MixerWrite> TakeWrites();

 private:
  void Store(uint8_t index, uint8_t value);

  uint16_t base_;
  std::atomic<uint8_t> selected_{0};
  std::array<std::atomic<uint8_t>, 256> registers_{};
  bool logEnabled_ = true;
  std::vector<MixerWrite> writes_;
};

}  // namespace pc
