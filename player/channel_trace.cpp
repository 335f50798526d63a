/*
 * Turns a track's values into MIDI bytes, comparing each with the record of its channel and
 * updating that record before sending, so tracks that share a channel also share what counts as
 * already sent.
 */
#include "player/channel_trace.h"

namespace player {

void ChannelTrace::Controller(uint8_t channel, uint8_t& sent, uint8_t number, uint8_t value) {
  if (sent == value) return;
  sent = value;
  port_.WriteByte(uint8_t(0xB0 + channel));
  port_.WriteByte(number);
  port_.WriteByte(value);
}

void ChannelTrace::SendTrackControllers(uint8_t channel, const TrackState& track) {
  ChannelRecord& record = channels[channel];
  Controller(channel, record.sentReverb, 0x5B, track.reverb);
  Controller(channel, record.sentChorus, 0x5D, track.chorus);
  Controller(channel, record.sentPan, 0x0A, track.pan);
  Controller(channel, record.sentVolume, 0x07, track.volume);
  if (record.sentBend != track.bend) {
    record.sentBend = track.bend;
    port_.WriteByte(uint8_t(0xE0 + channel));
    // Fourteen bits go out as two 7-bit halves, low first: 0x2000 becomes 0x00, 0x40.
    port_.WriteByte(uint8_t(track.bend & 0x7F));
    port_.WriteByte(uint8_t((track.bend >> 7) & 0x7F));
  }
}

void ChannelTrace::SendModulation(uint8_t channel, const TrackState& track) {
  Controller(channel, channels[channel].sentModulation, 0x01, track.modulation);
}

bool ChannelTrace::ProgramDiffers(uint8_t channel, uint8_t instrument) {
  // The record changes before the caller sends, so asking twice in a row answers true only once.
  if (channels[channel].sentProgram == instrument) return false;
  channels[channel].sentProgram = instrument;
  return true;
}

}  // namespace player
