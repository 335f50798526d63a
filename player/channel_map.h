// Which MIDI channel each track plays on: tracks of one instrument share a channel, starred
// tracks get one of their own, drum sets go to channel 9.
#pragma once

#include <array>
#include <cstdint>

#include "player/track_state.h"
#include "song/song_header.h"

namespace player {

inline constexpr uint8_t kDrumChannel = 9;

struct ChannelSlot {
  uint8_t slotInstrument = 0;
  uint8_t slotTrack = 0;
  uint8_t slotOwnChannel = 0;
  uint8_t slotChannel = 0;
};

struct ChannelMap {
  // Kept between row ticks: the effects ticks and Stop walk the slots of the last allocation.
  std::array<ChannelSlot, song::kTracks> slots = InitialSlots();
  uint8_t outOfChannels = 0;

  void Allocate(const std::array<TrackState, song::kTracks>& tracks);

 private:
  static std::array<ChannelSlot, song::kTracks> InitialSlots();
};

}  // namespace player
