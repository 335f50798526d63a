// What the player knows about one track between rows.
#pragma once

#include <cstdint>

namespace player {

inline constexpr uint8_t kNone = 0xFF;  // no sounding key, no channel

struct TrackState {
  uint8_t note = 0;       // note byte of the last row read
  uint8_t command = 0;    // command digit of the last row read
  uint8_t parameter = 0;  // parameter byte of the last row read
  uint8_t soundingKey = kNone;
  uint8_t soundingChannel = kNone;  // the channel the sounding note was started on
  uint8_t instrument = 0;           // never 0xFF: "no instrument" is loaded as 0
  uint8_t velocity = 0;
  uint8_t ownChannel = 0;  // the star flag
  uint8_t reverb = 0;
  uint8_t chorus = 0;
  uint8_t pan = 0;
  uint8_t volume = 96;
  uint8_t modulation = 0;
  uint16_t bend = 0x2000;
  uint8_t bendUpRate = 0;
  uint8_t bendDownRate = 0;
  uint8_t volumeUpRate = 0;
  uint8_t volumeDownRate = 0;
};

}  // namespace player
