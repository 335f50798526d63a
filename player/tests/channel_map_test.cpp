/*
 * Exercises the two stages between a track's state and the MIDI bytes: giving 32 tracks their
 * channels, and leaving out controllers and programs a channel already has. The allocation tests
 * build an array of track states, pass it to Allocate and read back the slots and the
 * outOfChannels flag, with no bytes involved. The trace tests send through a port and a bus to an
 * emulated MPU-401 that feeds a recorder, and compare what arrived there.
 */
#include "player/channel_map.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "midi_stream.h"
#include "pc/mpu401.h"
#include "pc/port_bus.h"
#include "player/channel_trace.h"

namespace player {
namespace {

struct TrackSetup {
  int track;
  uint8_t instrument;
  // Becomes ownChannel, which the player takes from bit 7 of a track's velocity setting.
  bool star = false;
};

// Every track on instrument 0 without a star, except those listed.
std::array<TrackState, song::kTracks> Tracks(std::initializer_list<TrackSetup> setups) {
  std::array<TrackState, song::kTracks> tracks{};
  for (const TrackSetup& setup : setups) {
    tracks[setup.track].instrument = setup.instrument;
    tracks[setup.track].ownChannel = setup.star ? 1 : 0;
  }
  return tracks;
}

// Searches by track number because the slots are ordered by instrument. A track in no slot gives
// -1, which equals no channel.
int ChannelOf(const ChannelMap& map, int track) {
  for (const ChannelSlot& slot : map.slots) {
    if (slot.slotTrack == track) return slot.slotChannel;
  }
  return -1;
}

// With equal instruments only the tie order is left: slot 0 holds track 31 and slot 31 holds track
// 0. RowOutput walks the slots in this order, so it also decides which of several notes in a row
// goes out first.
TEST(ChannelMap, OneInstrumentSharesChannelZeroInReverseTrackOrder) {
  ChannelMap map;
  map.Allocate(Tracks({}));
  for (int k = 0; k < song::kTracks; ++k) {
    EXPECT_EQ(map.slots[k].slotTrack, 31 - k);
    EXPECT_EQ(map.slots[k].slotChannel, 0);
  }
  EXPECT_EQ(map.outOfChannels, 0);
}

TEST(ChannelMap, GroupsDrumsAndStars) {
  ChannelMap map;
  // Instruments 0, 5 and 12 take channels 0, 1 and 2 in rising order, and the drum set goes to 9.
  // Track 1 shares instrument 5 with track 0, but its star moves it to 3, the first channel after
  // the groups.
  map.Allocate(Tracks({{0, 5}, {1, 5, true}, {2, 0xF0}, {3, 12}}));
  EXPECT_EQ(ChannelOf(map, 4), 0);
  EXPECT_EQ(ChannelOf(map, 31), 0);
  EXPECT_EQ(ChannelOf(map, 0), 1);
  EXPECT_EQ(ChannelOf(map, 3), 2);
  EXPECT_EQ(ChannelOf(map, 2), 9);
  EXPECT_EQ(ChannelOf(map, 1), 3);
  EXPECT_EQ(map.outOfChannels, 0);
  // The slots run by instrument, drum sets last.
  for (int k = 1; k < song::kTracks; ++k) {
    EXPECT_LE(map.slots[k - 1].slotInstrument, map.slots[k].slotInstrument);
  }
  EXPECT_EQ(map.slots[31].slotTrack, 2);
}

TEST(ChannelMap, StarsOfOneInstrumentFollowTheReversedOrder) {
  // Tracks of one instrument sit in the slots from the highest track down, so of two starred
  // tracks the higher one takes the first free channel.
  ChannelMap map;
  map.Allocate(Tracks({{0, 0, true}, {1, 0, true}}));
  EXPECT_EQ(ChannelOf(map, 1), 1);
  EXPECT_EQ(ChannelOf(map, 0), 2);
  EXPECT_EQ(ChannelOf(map, 2), 0);
}

TEST(ChannelMap, StarredDrumTrackStaysOnNineAndTakesNoChannel) {
  ChannelMap map;
  map.Allocate(Tracks({{5, 0xF3, true}, {6, 0xF0}, {7, 0, true}}));
  EXPECT_EQ(ChannelOf(map, 5), 9);
  EXPECT_EQ(ChannelOf(map, 6), 9);
  EXPECT_EQ(ChannelOf(map, 7), 1);
  EXPECT_EQ(map.outOfChannels, 0);
}

TEST(ChannelMap, DistinctInstrumentsSkipTheDrumChannelAndWrap) {
  struct Case {
    int instruments;  // tracks k carry instrument k mod this
    int highestChannel;
    uint8_t outOfChannels;
  };
  // Nine instruments fill channels 0 to 8, the tenth steps over 9 to 10, and the fifteenth reaches
  // 15. A sixteenth has no channel left, so it wraps to 0 and raises the flag.
  for (Case c : {Case{9, 8, 0}, Case{10, 10, 0}, Case{15, 15, 0}, Case{16, 0, 1}}) {
    SCOPED_TRACE(c.instruments);
    std::array<TrackState, song::kTracks> tracks{};
    for (int k = 0; k < song::kTracks; ++k) tracks[k].instrument = uint8_t(k % c.instruments);
    ChannelMap map;
    map.Allocate(tracks);
    // This track carries the highest instrument, which sorts last and so gets the last group
    // channel.
    EXPECT_EQ(ChannelOf(map, c.instruments - 1), c.highestChannel);
    EXPECT_EQ(map.outOfChannels, c.outOfChannels);
    for (int k = 0; k < song::kTracks; ++k) EXPECT_NE(ChannelOf(map, k), 9);
  }
}

TEST(ChannelMap, StarPassRaisesTheFlagWhenItRunsPastTheLastChannel) {
  struct Case {
    int instruments;
    int starChannel;
    uint8_t outOfChannels;
  };
  // Thirteen groups leave channels 14 and 15 free, and one star fits; fourteen leave only 15,
  // which the star takes, and stepping past it raises the flag; with fifteen groups the star
  // has to share channel 0.
  for (Case c : {Case{13, 14, 0}, Case{14, 15, 1}, Case{15, 0, 1}}) {
    SCOPED_TRACE(c.instruments);
    std::array<TrackState, song::kTracks> tracks{};
    for (int k = 0; k < song::kTracks; ++k) tracks[k].instrument = uint8_t(k % c.instruments);
    // Track 31 shares its instrument with lower tracks in each case (with 13 groups it is 31 mod
    // 13 = 5, as on tracks 5 and 18), so starring it leaves the number of groups unchanged.
    tracks[31].ownChannel = 1;
    ChannelMap map;
    map.Allocate(tracks);
    EXPECT_EQ(ChannelOf(map, 31), c.starChannel);
    EXPECT_EQ(map.outOfChannels, c.outOfChannels);
  }
}

// The same map is used twice, to show that each allocation sets the flag afresh instead of keeping
// an earlier overflow.
TEST(ChannelMap, FlagClearsWhenAnAllocationFitsAgain) {
  std::array<TrackState, song::kTracks> tracks{};
  for (int k = 0; k < song::kTracks; ++k) tracks[k].instrument = uint8_t(k % 16);
  ChannelMap map;
  map.Allocate(tracks);
  ASSERT_EQ(map.outOfChannels, 1);
  map.Allocate(Tracks({}));
  EXPECT_EQ(map.outOfChannels, 0);
}

// Members are constructed in the order they are declared, so recorder must stand before mpu, bus
// before port, and port before trace.
class TraceRig : public ::testing::Test {
 protected:
  TraceRig() : mpu(0x330, recorder, Uart()), port(bus), trace(port) {
    // Two addresses: data at 0x330 and status at 0x331, which the port reads before it writes a
    // byte.
    bus.Map(0x330, 2, mpu);
    port.SetBase(0x330);
  }
  static pc::Mpu401::Behaviour Uart() {
    pc::Mpu401::Behaviour b;
    b.startsInUart = true;
    return b;
  }
  // Runs after each trace test on whatever the recorder still holds, so a test may clear it only
  // between whole messages.
  void TearDown() override { EXPECT_EQ(testing::CheckStream(recorder.bytes), ""); }

  pc::PortBus bus;
  testing::MidiRecorder recorder;
  pc::Mpu401 mpu;
  MpuPort port;
  ChannelTrace trace;
};

TEST_F(TraceRig, SendsOnlyWhatDiffersFromTheChannelsRecord) {
  TrackState track;
  track.reverb = 0x28;
  track.chorus = 0x10;
  track.pan = 0x40;
  track.volume = 0x60;
  // A bend goes out as two 7-bit halves, low first: 0x2345 gives 0x45 and 0x46.
  track.bend = 0x2345;
  trace.SendTrackControllers(3, track);
  // Modulation is 0 here and is still sent, because a fresh record matches no value, not even
  // zero.
  trace.SendModulation(3, track);
  EXPECT_EQ(recorder.Log(),
            "0  B3 5B 28\n"
            "0  B3 5D 10\n"
            "0  B3 0A 40\n"
            "0  B3 07 60\n"
            "0  E3 45 46\n"
            "0  B3 01 00\n");

  recorder.Clear();
  trace.SendTrackControllers(3, track);
  trace.SendModulation(3, track);
  EXPECT_EQ(recorder.Log(), "");

  // Another channel has its own record.
  track.pan = 0x7F;
  track.bend = 0x3FFF;
  trace.SendTrackControllers(3, track);
  trace.SendModulation(4, track);
  EXPECT_EQ(recorder.Log(),
            "0  B3 0A 7F\n"
            "0  E3 7F 7F\n"
            "0  B4 01 00\n");

  recorder.Clear();
  trace.Reset();
  trace.SendTrackControllers(3, track);
  // Four controllers and one bend at three bytes each, although no value has changed since the
  // last send.
  EXPECT_EQ(recorder.bytes.size(), 15u);
}

// Asking also records the instrument, so a caller that gets true must send the program, as
// PlayNote does. Only the latest instrument is kept: going from 0 to 0xF0 and back differs both
// times.
TEST_F(TraceRig, ProgramDiffersRecordsTheInstrument) {
  EXPECT_TRUE(trace.ProgramDiffers(0, 0));
  EXPECT_FALSE(trace.ProgramDiffers(0, 0));
  EXPECT_TRUE(trace.ProgramDiffers(1, 0));
  EXPECT_TRUE(trace.ProgramDiffers(0, 0xF0));
  EXPECT_TRUE(trace.ProgramDiffers(0, 0));
  trace.Reset();
  EXPECT_TRUE(trace.ProgramDiffers(1, 0));
  EXPECT_TRUE(recorder.bytes.empty());
}

}  // namespace
}  // namespace player
