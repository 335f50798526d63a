// What a row and the ticks between rows send: note-offs, programs, controllers, note-ons, and
// the pitch and volume slides.
#include "player/instrument_program.h"
#include "player/player.h"
#include "song/instrument_tables.h"

namespace player {
namespace {

constexpr uint8_t kCut = 97;
constexpr uint16_t kBendCentre = 0x2000;
constexpr int kBendTop = 0x3FFF;

}  // namespace

void Player::Send(uint8_t a, uint8_t b, uint8_t c) {
  port.WriteByte(a);
  port.WriteByte(b);
  port.WriteByte(c);
}

void Player::NoteOff(TrackState& state) {
  Send(uint8_t(0x80 + state.soundingChannel), state.soundingKey, 0x7F);
  state.soundingKey = kNone;
}

void Player::RowOutput() {
  for (const ChannelSlot& slot : channelMap.slots) {
    TrackState& state = tracks[slot.slotTrack];
    bool sounding = state.soundingKey != kNone;
    if (muted[slot.slotTrack]) {
      if (sounding) NoteOff(state);
      continue;
    }
    // Note bytes above cut (98..255) come only from a file; they are read as an empty note.
    if (state.note == 0 || state.note > kCut) continue;
    if (state.note == kCut) {
      if (sounding) NoteOff(state);
      continue;
    }
    PlayNote(state, slot.slotTrack, slot.slotChannel);
  }
}

void Player::PlayNote(TrackState& state, int track, uint8_t channel) {
  if (state.soundingKey != kNone) NoteOff(state);
  // Drum sets are not transposed: a key there is a drum, not a pitch.
  int key = state.note - 1;
  if (!::song::IsDrumSet(state.instrument)) key += transposition;
  // A transpose of up to 63 semitones can push a key out of MIDI's range. Such a note is not
  // played at all (it still ends the note before it): a data byte of 0x80 or more would break
  // the stream, and folding it back would play a pitch nobody wrote.
  if (key < 0 || key > 127) return;
  if (trace.ProgramDiffers(channel, state.instrument)) SendProgram(channel, state.instrument);
  state.bend = kBendCentre;
  state.modulation = 0;  // sent through the trace at the next effects tick
  trace.SendTrackControllers(channel, state);
  Send(uint8_t(0x90 + channel), uint8_t(key), state.velocity);
  state.soundingKey = uint8_t(key);
  state.soundingChannel = channel;
  meterVelocity[track] = state.velocity;
}

// A bank select always comes first.
void Player::SendProgram(uint8_t channel, uint8_t instrument) {
  BankProgram choice = InstrumentBankProgram(instrument, gmMode != 0);
  Send(uint8_t(0xB0 + channel), 0x00, choice.bank);
  port.WriteByte(uint8_t(0xC0 + channel));
  port.WriteByte(choice.program);
}

// A slide step computed here reaches the device at the next effects tick (or the next note-on).
void Player::EffectsTick() {
  for (const ChannelSlot& slot : channelMap.slots) {
    TrackState& state = tracks[slot.slotTrack];
    trace.SendTrackControllers(slot.slotChannel, state);
    trace.SendModulation(slot.slotChannel, state);
    if (state.bendUpRate != 0 && state.bend < kBendTop) {
      int bend = state.bend + 16 * state.bendUpRate;
      state.bend = uint16_t(bend > kBendTop ? kBendTop : bend);
    } else if (state.bendDownRate != 0 && state.bend > 0) {
      int bend = state.bend - 16 * state.bendDownRate;
      state.bend = uint16_t(bend < 0 ? 0 : bend);
    }
    if (state.volumeUpRate != 0) {
      int volume = state.volume + state.volumeUpRate;
      state.volume = uint8_t(volume > 127 ? 127 : volume);
    }
    if (state.volumeDownRate != 0) {
      int volume = state.volume - state.volumeDownRate;
      state.volume = uint8_t(volume < 0 ? 0 : volume);
    }
  }
}

}  // namespace player
