// The sequencer: walks the structure, reads the rows of the soundtrack in place and turns them
// into MIDI messages, one timer tick at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/port_bus.h"
#include "player/channel_map.h"
#include "player/channel_trace.h"
#include "player/midi_clock.h"
#include "player/mpu_port.h"
#include "player/track_state.h"
#include "song/song_header.h"

namespace player {

inline constexpr uint8_t kPlaying = 0xFF;

// What the program says when a Go to points at an entry it cannot play.
inline constexpr std::string_view kIllegalJumpText = "Don't jump to illegal position!";
// Order-list steps (go-to jumps and End Pattern restarts) one row tick may take.
inline constexpr uint8_t kMaxSteps = 16;

enum class TickResult { Ok, IllegalJump };

// An entry's transposition byte, sign and magnitude: bit 7 set plays the entry downwards.
inline int8_t EntryTransposition(uint8_t byte) {
  int magnitude = byte & 0x7F;
  return int8_t((byte & 0x80) ? -magnitude : magnitude);
}

// What one tick did, as Step tells it.
enum class TickEvent {
  None,                // not playing, or a tick between rows (the effects only)
  Row,                 // a row played
  RowAfterGoingBack,   // a row played after playback went back: a Go-to entry followed, or the
                       // pattern played alone started again at row 0 (its end, an End Pattern)
  Stopped,             // a Stop entry (or the end of the order list) stopped the player
  StoppedAtGoingBack,  // told to, the player stopped where it would have gone back
  IllegalJump,         // "Don't jump to illegal position!": the caller stops the player
};

// What Step does when the coming row tick goes back: play the row, or stop there instead (as
// Stop does, before the row sounds), for a caller that plays a number of loops.
enum class GoingBack { Play, Stop };

// What Start is told: where in the order list, whether playback follows the list past the
// entry (1) or repeats the one pattern (0), the MPU-401's port and the GM mode (0 GS, 1 GM).
struct StartParams {
  uint16_t startPosition = 0;
  uint16_t follow = 1;
  uint16_t portAddress = 0x330;
  uint16_t gmMode = 0;
};

class Player {
 public:
  explicit Player(pc::PortBus& bus) : port(bus) {}
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  void Start(const StartParams& start);
  void Stop();
  void Resume();
  // After Start from entry 0: moves the start to `songRow` rows from the top of the structure
  // as played (the song position of a MIDI master, in sixteenths), Go-to loops included.
  void Locate(uint32_t songRow);
  // The one way to ask whether the music plays: `playing` holds kPlaying or 0.
  bool Playing() const { return playing == kPlaying; }
  TickResult Tick();
  // Tick, telling what the tick did. Going back counts only after a row has played since
  // Start: the first row of a pattern played alone is not a return to it.
  TickEvent Step(GoingBack goingBack = GoingBack::Play);
  // An entry's pattern can be played: it exists and has a block.
  bool PatternPlayable(uint8_t pattern) const;

  // Read and written by the editor and the timer interrupt.
  uint8_t playing = 0;
  uint16_t orderPos = 0;
  uint16_t row = 0;
  uint16_t followOrder = 0;
  uint8_t tickCountdown = 1;
  uint8_t speed = 6;
  uint8_t currentPattern = 0;
  int8_t transposition = 0;
  uint8_t stepCount = 0;
  bool restartPass = false;
  uint16_t gmMode = 0;
  uint16_t mpuPort = 0x330;
  // Set by the editor before Start; the player only reads through them.
  const ::song::SongHeader* song = nullptr;
  std::array<const uint8_t*, ::song::kPatterns> patternBlocks{};
  std::array<uint8_t, ::song::kTracks> muted{};
  std::array<uint8_t, ::song::kTracks> meterVelocity{};

  std::array<TrackState, ::song::kTracks> tracks{};
  MpuPort port;
  // Clock and transport out (off unless switched on); the timer interrupt calls its Interrupt
  // after every tick, playing or not.
  MidiClock clock{port};
  ChannelMap channelMap;
  ChannelTrace trace{port};

 private:
  TickEvent RowTick(GoingBack goingBack);
  uint8_t EntryAt(uint16_t position) const;
  uint32_t RowsBefore(uint16_t position) const;
  int PlayedRows(uint8_t pattern) const;
  void ReadCell(int track, const uint8_t* block);
  void LoadSettings(TrackState& state, int track);
  void RowOutput();
  void PlayNote(TrackState& state, int track, uint8_t channel);
  void SendProgram(uint8_t channel, uint8_t instrument);
  void EffectsTick();
  void NoteOff(TrackState& state);
  void Send(uint8_t a, uint8_t b, uint8_t c);

  bool rowPlayedSinceStart_ = false;
};

}  // namespace player
