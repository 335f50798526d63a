#include "player/channel_map.h"

#include <utility>

namespace player {
namespace {

constexpr int kNoChannelLeft = song::kChannels;

bool IsDrumGroup(uint8_t instrument) {
  return instrument >= 0xF0;
}

}  // namespace

std::array<ChannelSlot, song::kTracks> ChannelMap::InitialSlots() {
  std::array<ChannelSlot, song::kTracks> slots{};
  for (int k = 0; k < song::kTracks; ++k) slots[k].slotTrack = uint8_t(k);
  return slots;
}

void ChannelMap::Allocate(const std::array<TrackState, song::kTracks>& tracks) {
  for (int k = 0; k < song::kTracks; ++k) {
    slots[k] = ChannelSlot{tracks[k].instrument, uint8_t(k), tracks[k].ownChannel, 0};
  }
  // Equal instruments are swapped too, so the tracks of one instrument end up in reverse order;
  // which track of a group plays first, and where its star channel falls, depends on that.
  for (int i = 0; i < song::kTracks; ++i) {
    for (int j = i; j < song::kTracks; ++j) {
      if (slots[i].slotInstrument >= slots[j].slotInstrument) std::swap(slots[i], slots[j]);
    }
  }

  outOfChannels = 0;
  uint8_t previous = slots[0].slotInstrument;
  int next = 0;
  for (ChannelSlot& slot : slots) {
    if (IsDrumGroup(slot.slotInstrument)) {
      slot.slotChannel = kDrumChannel;
    } else if (slot.slotInstrument == previous) {
      slot.slotChannel = uint8_t(next);
    } else {
      ++next;
      if (next == kDrumChannel) next = kDrumChannel + 1;
      if (next == kNoChannelLeft) {
        outOfChannels = 1;
        next = 0;
      }
      slot.slotChannel = uint8_t(next);
    }
    previous = slot.slotInstrument;
  }

  // A starred track keeps the group channel it was given above only if others share it; the
  // star moves it to the next free channel. Drum tracks ignore the star.
  ++next;
  for (ChannelSlot& slot : slots) {
    if (!slot.slotOwnChannel || slot.slotChannel == kDrumChannel) continue;
    if (next == kNoChannelLeft) {
      outOfChannels = 1;
      next = 0;
    }
    slot.slotChannel = uint8_t(next);
    if (next == kDrumChannel) {
      next = kDrumChannel + 1;
      slot.slotChannel = uint8_t(next);
    }
    // Running past channel 15 raises the flag even when this star still got channel 15: the
    // warning then shows although every track has a channel of its own.
    if (++next == kNoChannelLeft) {
      outOfChannels = 1;
      next = 0;
    }
  }
}

}  // namespace player
