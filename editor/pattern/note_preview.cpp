/*
 * Writes raw MIDI bytes to the player's port so that one note at a time sounds with its track's
 * settings. PreviewNote sets up the channel, ends the note before, starts the new one and records
 * its note, channel and key in editor.patternEditing. Both release functions work from that
 * record, so the note-off reaches the channel its note-on used even if the cursor has since moved
 * to another track. ReleasePreviewNote clears the record, and a second call then sends nothing.
 */
#include "editor/pattern/note_preview.h"

#include <optional>
#include <string>

#include "editor/editor.h"
#include "pc/dos_psp.h"
#include "player/instrument_program.h"
#include "song/instrument_tables.h"

namespace editor {

namespace {

constexpr uint8_t kMelodicChannel = 0;
constexpr uint8_t kDrumChannel = 9;
constexpr uint8_t kDataMask = 0x7F;  // a setting from a file must never pass for a status byte
constexpr const char* kPreviewVariable = "NOTEWRIGHT_PREVIEW";

void Send(Editor& editor, uint8_t status, uint8_t first, uint8_t second) {
  editor.player.port.WriteByte(status);
  editor.player.port.WriteByte(uint8_t(first & kDataMask));
  editor.player.port.WriteByte(uint8_t(second & kDataMask));
}

// A bank select takes effect only with the next program change, so the bank goes first. A program
// change carries a single data byte, which is why it bypasses Send.
void SendProgram(Editor& editor, uint8_t channel, uint8_t bank, uint8_t program) {
  Send(editor, uint8_t(0xB0 + channel), 0x00, bank);
  editor.player.port.WriteByte(uint8_t(0xC0 + channel));
  editor.player.port.WriteByte(uint8_t(program & kDataMask));
}

}  // namespace

int PreviewChannelOf(const Editor& editor, int track) {
  uint8_t instrument =
      song::GetTrackDefaults(editor.soundtrack.header, editor.pattern.shownPattern, track)
          .instrument;
  if (instrument == song::kNoInstrument) return -1;
  return song::IsDrumSet(instrument) ? kDrumChannel : kMelodicChannel;
}

int SetUpPreviewChannel(Editor& editor, int track) {
  const song::SongHeader& header = editor.soundtrack.header;
  int pattern = editor.pattern.shownPattern;
  song::TrackDefaultValues settings = song::GetTrackDefaults(header, pattern, track);
  uint8_t instrument = settings.instrument;
  int channel = PreviewChannelOf(editor, track);
  if (channel < 0) return -1;

  // The bank and program as the player sends them for this byte.
  player::BankProgram choice =
      player::InstrumentBankProgram(instrument, editor.midiMode.gmMode != 0);
  SendProgram(editor, uint8_t(channel), choice.bank, choice.program);

  Send(editor, uint8_t(0xB0 + channel), 0x5B, settings.reverb);
  Send(editor, uint8_t(0xB0 + channel), 0x5D, settings.chorus);
  Send(editor, uint8_t(0xB0 + channel), 0x0A, settings.pan);
  Send(editor, uint8_t(0xB0 + channel), 0x01, 0x00);
  // Pitch bend sends its low seven bits first: 0x00, 0x40 is 0x2000, the centre, so no bend is
  // left on the channel.
  Send(editor, uint8_t(0xE0 + channel), 0x00, 0x40);
  return channel;
}

void PreviewNote(Editor& editor, int track, uint8_t note) {
  int channel = SetUpPreviewChannel(editor, track);
  if (channel < 0) return;
  song::TrackDefaultValues settings =
      song::GetTrackDefaults(editor.soundtrack.header, editor.pattern.shownPattern, track);
  // Must come before the record is overwritten below, since it holds only one note and the old
  // note-off is built from it.
  ReleasePreviewNote(editor);
  // Notes count from 1 and MIDI keys from 0: note 1 goes out as key 0, note 96 as key 95.
  Send(editor, uint8_t(0x90 + channel), uint8_t(note - 1), settings.velocity);
  PatternEditing& editing = editor.patternEditing;
  editing.previewNote = note;
  editing.previewChannel = uint8_t(channel);
  // With holdPreview the key stays 0, which ReleasePreviewAtKeyUp takes as nothing to wait for.
  editing.previewKey = editing.holdPreview ? 0 : editor.machine.keyboard.CurrentKey();
}

void ReleasePreviewAtKeyUp(Editor& editor) {
  const PatternEditing& editing = editor.patternEditing;
  if (editing.previewNote == kNoPreviewNote || editing.previewKey == 0) return;
  if (editor.machine.keyboard.KeyHeld(editing.previewKey)) return;
  ReleasePreviewNote(editor);
}

void ReadPreviewSetting(Editor& editor) {
  std::optional<std::string> value = pc::EnvironmentValue(
      editor.machine.memory, editor.machine.dos.PspSegment(), kPreviewVariable);
  editor.patternEditing.holdPreview = value && *value == "hold";
}

void ReleasePreviewNote(Editor& editor) {
  PatternEditing& editing = editor.patternEditing;
  if (editing.previewNote == kNoPreviewNote) return;
  Send(editor, uint8_t(0x80 + editing.previewChannel), uint8_t(editing.previewNote - 1), 0x7F);
  editing.previewNote = kNoPreviewNote;
  editing.previewKey = 0;
}

}  // namespace editor
