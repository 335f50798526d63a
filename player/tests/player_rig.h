// Test support: a deterministic machine with an MPU-401 in UART mode whose data bytes are
// recorded, a player on its port bus, and a scripted soundtrack. Every test that uses it has
// its whole byte stream checked against the stream rules when it ends.
#pragma once

#include <gtest/gtest.h>

#include "midi_stream.h"
#include "pc/machine.h"
#include "pc/mpu401.h"
#include "player/player.h"
#include "scripted_song.h"

namespace player::testing {

inline constexpr uint16_t kPort = 0x330;

class PlayerRig : public ::testing::Test {
 protected:
  PlayerRig() : mpu(kPort, recorder, UartInterface()), player(machine.ports) {
    machine.ports.Map(kPort, 2, mpu);
  }

  static pc::Mpu401::Behaviour UartInterface() {
    pc::Mpu401::Behaviour behaviour;
    behaviour.startsInUart = true;
    return behaviour;
  }

  void TearDown() override { EXPECT_EQ(CheckStream(recorder.bytes), ""); }

  // Between the cases of a table: checks the stream so far and starts from an empty song.
  void NextCase() {
    EXPECT_EQ(CheckStream(recorder.bytes), "");
    recorder.Clear();
    tick = 0;
    song = ScriptedSong();
  }

  // Hands the soundtrack to the player as the editor does and starts it; the start's own bytes
  // (the reverb and chorus messages) are labelled tick 0 and then forgotten.
  void Start(uint16_t position = 0, uint16_t follow = 1, uint16_t gmMode = 0) {
    player.song = &song.header();
    player.patternBlocks = song.Blocks();
    recorder.tick = 0;
    player.Start(
        {.startPosition = position, .follow = follow, .portAddress = kPort, .gmMode = gmMode});
    startBytes = recorder.bytes.size();
  }

  // Runs ticks 1, 2, ... numbered from the start; returns the result of the last.
  TickResult Ticks(int count) {
    TickResult result = TickResult::Ok;
    for (int i = 0; i < count; ++i) {
      recorder.tick = ++tick;
      result = player.Tick();
    }
    return result;
  }

  // The log after the start messages.
  std::string Log() const {
    MidiRecorder after;
    after.bytes.assign(recorder.bytes.begin() + long(startBytes), recorder.bytes.end());
    return after.Log();
  }

  pc::Machine machine;
  MidiRecorder recorder;
  pc::Mpu401 mpu;
  Player player;
  ScriptedSong song;
  int tick = 0;
  size_t startBytes = 0;
};

}  // namespace player::testing
