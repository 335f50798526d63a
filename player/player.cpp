#include "player/player.h"

#include "player/instrument_program.h"
#include "song/instrument_tables.h"

namespace player {
namespace {

using ::song::pattern::CellOffset;
using ::song::pattern::Plane;

constexpr uint16_t kLastEntry = ::song::kOrderEntries - 1;

}  // namespace

void Player::Start(const StartParams& start) {
  orderPos = start.startPosition;
  followOrder = start.follow;
  mpuPort = start.portAddress;
  gmMode = start.gmMode;
  port.SetBase(start.portAddress);
  row = 0;
  tickCountdown = 1;
  speed = 6;
  for (TrackState& track : tracks) {
    track.note = 0;
    track.soundingKey = kNone;
    track.soundingChannel = kNone;
    track.instrument = 0;
    track.velocity = 0;
    track.reverb = 0;
    track.chorus = 0;
    track.pan = 0;
    track.bendUpRate = 0;
    track.bendDownRate = 0;
    track.modulation = 0;
    track.ownChannel = 0;
    track.volume = 96;
    track.bend = 0x2000;
  }
  trace.Reset();
  rowPlayedSinceStart_ = false;
  if (song == nullptr) return;  // nothing to play: stay stopped
  port.SendReverbType(song->reverbType());
  port.SendChorusType(song->chorusType());
  // A pattern played alone through its slot is a song of its own from its row 0.
  const bool slot = start.startPosition >= ::song::kPatternPlaySlot;
  clock.Started(start.startPosition == 0, slot ? 0 : RowsBefore(start.startPosition));
  playing = kPlaying;
}

void Player::Resume() {
  if (playing != kPlaying) clock.Continued();
  playing = kPlaying;
}

// The song position of an entry: the rows of the entries before it, each pattern as far as it
// plays (to its first End Pattern row); a Go-to or Stop entry before it adds none.
uint32_t Player::RowsBefore(uint16_t position) const {
  uint32_t rows = 0;
  for (uint16_t entry = 0; entry < position && entry <= kLastEntry; ++entry) {
    uint8_t pattern = song->orderEntry(entry);
    if (PatternPlayable(pattern)) rows += uint32_t(PlayedRows(pattern));
  }
  return rows;
}

// The End Pattern row itself does not sound: the next entry's row 0 plays in its tick.
int Player::PlayedRows(uint8_t pattern) const {
  const uint8_t* block = patternBlocks[pattern];
  for (int r = 0; r < ::song::kRows; ++r) {
    for (int track = 0; track < ::song::kTracks; ++track) {
      if ((block[CellOffset(track, Plane::Effect, r)] & 0x0F) == 0xF) return r;
    }
  }
  return ::song::kRows;
}

void Player::Stop() {
  // Cleared before the first byte, so that no tick runs while the notes are released.
  const bool wasPlaying = playing == kPlaying;
  playing = 0;
  if (wasPlaying) clock.Stopped();
  for (int channel = 0; channel < ::song::kChannels; ++channel) {
    Send(uint8_t(0xB0 + channel), 0x7B, 0x7F);
  }
  // The keys stay recorded: after Resume the next note on the track releases them again.
  for (const ChannelSlot& slot : channelMap.slots) {
    const TrackState& track = tracks[slot.slotTrack];
    if (track.soundingKey != kNone)
      Send(uint8_t(0x80 + track.soundingChannel), track.soundingKey, 0x7F);
  }
}

TickResult Player::Tick() {
  return Step() == TickEvent::IllegalJump ? TickResult::IllegalJump : TickResult::Ok;
}

TickEvent Player::Step(GoingBack goingBack) {
  if (playing != kPlaying) return TickEvent::None;
  // A countdown of 0 (never set by the player) counts as 1 instead of wrapping to 255.
  if (tickCountdown > 1) {
    --tickCountdown;
    EffectsTick();
    return TickEvent::None;
  }
  tickCountdown = 0;
  return RowTick(goingBack);
}

// Following past the last entry without meeting a Stop stops there, as a Stop entry would, so
// the order list is never read beyond its 128 entries.
uint8_t Player::EntryAt(uint16_t position) const {
  return position <= kLastEntry ? song->orderEntry(position) : ::song::kOrderStop;
}

// An entry naming a pattern that has no block (possible only from a file) is refused like a
// jump to an illegal position: the player stops and says so instead of reading nothing.
bool Player::PatternPlayable(uint8_t pattern) const {
  return song != nullptr && pattern < ::song::kPatterns && pattern < song->patternCount() &&
         patternBlocks[pattern] != nullptr;
}

TickEvent Player::RowTick(GoingBack goingBack) {
  stepCount = 0;
  bool wentBack = false;
  for (;;) {
    restartPass = false;
    if (stepCount == kMaxSteps) return TickEvent::IllegalJump;
    // Read anew at every row, so an edit of the entry in play takes effect at the next row.
    currentPattern = EntryAt(orderPos);
    if (currentPattern == ::song::kOrderStop) {
      Stop();
      return TickEvent::Stopped;
    }
    if (currentPattern == ::song::kOrderGoTo) {
      uint8_t target = song->orderTranspose(orderPos);
      if (target > orderPos) return TickEvent::IllegalJump;
      orderPos = target;
      wentBack = true;
      ++stepCount;
      continue;
    }
    if (!PatternPlayable(currentPattern)) return TickEvent::IllegalJump;
    if (!followOrder && row == 0) wentBack = true;
    if (row == 0) transposition = EntryTransposition(song->orderTranspose(orderPos));
    const uint8_t* block = patternBlocks[currentPattern];
    // The tracks after an End Pattern are not read in that pass: the row ends there, and the
    // repeated pass reads all 32 tracks at the new position. One End Pattern is one step.
    for (int track = 0; track < ::song::kTracks && !restartPass; ++track) ReadCell(track, block);
    if (!restartPass) break;
  }
  wentBack = wentBack && rowPlayedSinceStart_;
  if (wentBack && goingBack == GoingBack::Stop) {
    // Nothing of the row has sounded yet: the channels and the keys they hold are as the
    // previous row left them, so this stop sends what a stop before the tick would.
    Stop();
    return TickEvent::StoppedAtGoingBack;
  }
  tickCountdown = speed;
  if (++row == ::song::kRows) {
    row = 0;
    if (followOrder) ++orderPos;
  }
  clock.Row();
  channelMap.Allocate(tracks);
  RowOutput();
  rowPlayedSinceStart_ = true;
  return wentBack ? TickEvent::RowAfterGoingBack : TickEvent::Row;
}

void Player::ReadCell(int track, const uint8_t* block) {
  TrackState& state = tracks[track];
  uint8_t effect = block[CellOffset(track, Plane::Effect, row)];
  // Tracks are read in order, so of several speed digits in a row the highest track wins, and
  // it already sets the length of this row.
  if (effect >> 4) speed = uint8_t(effect >> 4);
  state.command = effect & 0x0F;
  state.bendUpRate = 0;
  state.bendDownRate = 0;
  state.parameter = block[CellOffset(track, Plane::Parameter, row)];
  state.note = block[CellOffset(track, Plane::Note, row)];
  if (row == 0) LoadSettings(state, track);
  state.volumeUpRate = 0;
  state.volumeDownRate = 0;

  uint8_t value = state.parameter & 0x7F;
  switch (state.command) {
    case 0x1:
      state.velocity = value;
      break;
    case 0x2:
      state.pan = value;
      break;
    case 0x3:
      state.reverb = value;
      break;
    case 0x4:
      state.chorus = value;
      break;
    case 0x5:
      state.modulation = value;
      break;
    case 0x6:
      state.bendUpRate = state.parameter;
      break;
    case 0x7:
      state.bendDownRate = state.parameter;
      break;
    case 0xA:
      state.volumeUpRate = state.parameter;
      break;
    case 0xB:
      state.volumeDownRate = state.parameter;
      break;
    case 0xC:
      state.volume = value;
      break;
    case 0xF:
      if (followOrder) ++orderPos;
      row = 0;
      restartPass = true;
      ++stepCount;
      break;
    default:
      break;
  }
}

// Every pattern starts its tracks from their settings and full controller volume, whatever the
// previous pattern left.
void Player::LoadSettings(TrackState& state, int track) {
  using ::song::TrackSetting;
  state.instrument = PlayableInstrument(
      song->setting(TrackSetting::Instrument, currentPattern, track), gmMode != 0);
  uint8_t velocity = song->setting(TrackSetting::Velocity, currentPattern, track);
  state.velocity = velocity & 0x7F;
  state.ownChannel = velocity >> 7;
  // The editor keeps bit 7 clear; a file may not, and a data byte must stay below 0x80.
  state.reverb = song->setting(TrackSetting::Reverb, currentPattern, track) & 0x7F;
  state.chorus = song->setting(TrackSetting::Chorus, currentPattern, track) & 0x7F;
  state.pan = song->setting(TrackSetting::Pan, currentPattern, track) & 0x7F;
  state.volume = 96;
}

}  // namespace player
