// Random soundtracks of any bytes at all, played and edited while they play: the stream stays
// whole and within MIDI's data range, and the player stays inside the soundtrack (the blocks
// and the header live in heap memory of their own, for the sanitizer build).
#include <gtest/gtest.h>

#include <random>

#include "player_rig.h"

namespace player {
namespace {

using song::TrackSetting;

class RandomSongs : public testing::PlayerRig {
 protected:
  uint8_t Byte() { return uint8_t(rng() & 0xFF); }
  int Below(int n) { return int(rng() % uint32_t(n)); }

  uint8_t RandomNote() {
    int kind = Below(20);
    if (kind < 12) return 0;
    if (kind < 18) return uint8_t(1 + Below(96));
    if (kind < 19) return 97;
    return Byte();
  }

  uint8_t RandomEntry(int patterns) {
    int kind = Below(20);
    if (kind < 13 && patterns > 0) return uint8_t(Below(patterns));
    if (kind < 16) return song::kOrderGoTo;
    if (kind < 17) return song::kOrderStop;
    return Byte();
  }

  void BuildSong() {
    int patterns = Below(10) == 0 ? 64 : Below(6);
    song.AddPatterns(patterns);
    song.header().reverbType() = Byte();
    song.header().chorusType() = Byte();
    for (int p = 0; p < patterns; ++p) {
      for (int t = 0; t < song::kTracks; ++t) {
        for (int r = 0; r < song::kRows; ++r) {
          uint8_t effect = Below(3) == 0 ? Byte() : 0;
          song.SetCell(p, t, r, testing::Cell{effect, Byte(), RandomNote()});
        }
      }
    }
    for (int i = 0; i < song::header::kPlaneSize * 5; ++i) {
      song.header().bytes[song::header::kInstrumentPlane + i] = Below(4) == 0 ? Byte() : 0;
    }
    for (int e = 0; e < song::kOrderEntries; ++e) {
      song.header().orderEntry(e) = RandomEntry(patterns);
      song.Transpose(e, Below(2) ? Byte() : uint8_t(Below(e + 1)));
    }
  }

  // What the editor may do while the music plays: type into cells and the order list, mute.
  void Edit() {
    int patterns = song.header().patternCount();
    switch (Below(4)) {
      case 0:
        if (patterns > 0) {
          song.SetCell(Below(patterns), Below(32), Below(64),
                       testing::Cell{Byte(), Byte(), RandomNote()});
        }
        break;
      case 1:
        song.header().orderEntry(Below(128)) = RandomEntry(patterns);
        break;
      case 2:
        player.muted[Below(32)] ^= 1;
        break;
      default:
        song.Set(TrackSetting::Instrument, Below(64), Below(32), Byte());
        break;
    }
  }

  std::mt19937 rng;
};

// Four runs of 50 fixed seeds each, so that they can run side by side.
class RandomSongRun : public RandomSongs, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RandomSongRun, NeverBreakTheStreamOrLeaveTheSoundtrack) {
  for (uint32_t songNumber = GetParam() * 50 + 1; songNumber <= GetParam() * 50 + 50;
       ++songNumber) {
    SCOPED_TRACE(songNumber);
    NextCase();
    rng = std::mt19937(songNumber);
    BuildSong();
    Start(uint16_t(Below(131)), uint16_t(Below(2)), uint16_t(Below(2)));
    for (int i = 0; i < 2000; ++i) {
      if (Below(8) == 0) Edit();
      if (Ticks(1) == TickResult::IllegalJump) {
        player.Stop();  // what the timer interrupt does
        if (Below(2)) player.Resume();
      }
      if (player.playing != kPlaying && Below(50) == 0) {
        Start(uint16_t(Below(128)), uint16_t(Below(2)), uint16_t(Below(2)));
      }
    }
    ASSERT_EQ(testing::CheckStream(recorder.bytes), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSongRun, ::testing::Range(0u, 4u));

}  // namespace
}  // namespace player
