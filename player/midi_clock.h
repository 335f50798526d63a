// MIDI clock and transport out, beside the player's own stream: 24 clocks a beat of four rows
// (six a row) at the speed in force, Start, Continue, Stop and the song position. Off by
// default, and then it sends nothing at all.
#pragma once

#include <cstdint>

#include "player/mpu_port.h"

namespace player {

class MidiClock {
 public:
  static constexpr int kClocksPerRow = 6;
  static constexpr uint8_t kClock = 0xF8;
  static constexpr uint8_t kStart = 0xFA;
  static constexpr uint8_t kContinue = 0xFB;
  static constexpr uint8_t kStop = 0xFC;
  static constexpr uint8_t kSongPosition = 0xF2;
  // The song position's two 7-bit data bytes hold at most this many sixteenths (rows).
  static constexpr uint32_t kLastSongPosition = 0x3FFF;

  explicit MidiClock(MpuPort& port) : port_(port) {}

  bool on = false;
  // While the timer follows an outside clock, the period of its interrupts, by which the
  // clocks between them are placed (0: the programmed period).
  int64_t followedInterruptNs = 0;

  // Playback was started: from the top of the structure (Start follows), or at `songRow` rows
  // from it (the song position and Continue follow). Sent with the first row.
  void Started(bool fromTheTop, uint32_t songRow);
  // Playback continues where it stopped: the song position and Continue, with the next row.
  void Continued();
  // Playback stops: Stop, at once (the player's note-offs follow it).
  void Stopped();
  // The clock switched on or off while the program runs (`on` set with it). While the music
  // plays, a receiver that starts listening is told where it is (the song position and
  // Continue, with the next row), and one that stops hearing clocks is told Stop first.
  void Switch(bool turnOn, bool playing);
  // A row tick, before any of the row's messages: the transport asked for goes first, and the
  // clock starts the row on its first clock.
  void Row();
  // Every timer interrupt, after the player's tick (stopped or not): this interrupt's clocks.
  void Interrupt(uint8_t speed);

  // Rows from the top of the structure to the next row to play, as played.
  uint32_t SongRow() const { return songRow_; }
  // Where the clock at `sixth` sixths of an interrupt falls after the interrupt's deadline.
  static int64_t LaterNs(int sixth);

 private:
  enum class Pending : uint8_t { None, Start, Continue };
  void SendSongPosition();

  MpuPort& port_;
  Pending pending_ = Pending::None;
  bool running_ = false;  // Start or Continue went out, no Stop since
  uint32_t songRow_ = 0;
  // Sixths of an interrupt from this interrupt's deadline to the next clock.
  int nextSixth_ = 0;
};

}  // namespace player
