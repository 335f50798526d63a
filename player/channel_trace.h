// The program and controller values last sent on each channel: a message goes out only when
// its value differs, which keeps the timer interrupt short.
#pragma once

#include <array>
#include <cstdint>

#include "player/mpu_port.h"
#include "player/track_state.h"
#include "song/song_header.h"

namespace player {

// Controller values are below 0x80 and bends below 0x4000, so "not yet sent" never matches a
// value to be sent and the first message of each kind always goes out.
struct ChannelRecord {
  uint8_t sentProgram = 0xFF;
  uint8_t sentReverb = 0xFF;
  uint8_t sentChorus = 0xFF;
  uint8_t sentPan = 0xFF;
  uint8_t sentVolume = 0xFF;
  uint8_t sentModulation = 0xFF;
  uint16_t sentBend = 0xFFFF;
};

class ChannelTrace {
 public:
  explicit ChannelTrace(MpuPort& port) : port_(port) {}

  std::array<ChannelRecord, song::kChannels> channels{};

  void Reset() { channels.fill(ChannelRecord{}); }
  // Reverb, chorus, pan, volume and pitch bend of the track, each only where it differs.
  void SendTrackControllers(uint8_t channel, const TrackState& track);
  void SendModulation(uint8_t channel, const TrackState& track);
  // Records the instrument and answers true when the channel's program differs from it; the
  // caller then sends the program selection.
  bool ProgramDiffers(uint8_t channel, uint8_t instrument);

 private:
  void Controller(uint8_t channel, uint8_t& sent, uint8_t number, uint8_t value);

  MpuPort& port_;
};

}  // namespace player
