// The sequencer: walks the structure, reads the rows of the soundtrack in place and turns them
// into MIDI messages, one timer tick at a time.
#pragma once

#include <array>
#include <cstdint>

#include "pc/port_bus.h"
#include "player/channel_map.h"
#include "player/channel_trace.h"
#include "player/mpu_port.h"
#include "player/track_state.h"
#include "song/song_header.h"

namespace player {

inline constexpr uint8_t kPlaying = 0xFF;
// Order-list steps (go-to jumps and End Pattern restarts) one row tick may take.
inline constexpr uint8_t kMaxSteps = 16;

enum class TickResult { Ok, IllegalJump };

class Player {
 public:
  explicit Player(pc::PortBus& bus) : port(bus) {}
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  void Start(uint16_t startPosition, uint16_t follow, uint16_t portAddress, uint16_t mode);
  void Stop();
  void Resume() { playing = kPlaying; }
  TickResult Tick();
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
  ChannelMap channelMap;
  ChannelTrace trace{port};

 private:
  TickResult RowTick();
  uint8_t EntryAt(uint16_t position) const;
  void ReadCell(int track, const uint8_t* block);
  void LoadSettings(TrackState& state, int track);
  void RowOutput();
  void PlayNote(TrackState& state, int track, uint8_t channel);
  void SendProgram(uint8_t channel, uint8_t instrument);
  void EffectsTick();
  void NoteOff(TrackState& state);
  void Send(uint8_t a, uint8_t b, uint8_t c);
};

}  // namespace player
