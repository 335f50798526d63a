#include "editor/pattern/note_preview.h"

#include "editor/editor.h"
#include "song/instrument_tables.h"

namespace editor {

namespace {

constexpr uint8_t kMelodicChannel = 0;
constexpr uint8_t kDrumChannel = 9;
constexpr uint8_t kDataMask = 0x7F;  // a setting from a file must never pass for a status byte

void Send(Editor& editor, uint8_t status, uint8_t first, uint8_t second) {
  editor.player.port.WriteByte(status);
  editor.player.port.WriteByte(uint8_t(first & kDataMask));
  editor.player.port.WriteByte(uint8_t(second & kDataMask));
}

void SendProgram(Editor& editor, uint8_t channel, uint8_t bank, uint8_t program) {
  Send(editor, uint8_t(0xB0 + channel), 0x00, bank);
  editor.player.port.WriteByte(uint8_t(0xC0 + channel));
  editor.player.port.WriteByte(uint8_t(program & kDataMask));
}

}  // namespace

void PreviewNote(Editor& editor, int track, uint8_t note) {
  const song::SongHeader& header = editor.soundtrack.header;
  int pattern = editor.pattern.shownPattern;
  song::TrackDefaultValues settings = song::GetTrackDefaults(header, pattern, track);
  uint8_t instrument = settings.instrument;
  if (instrument == song::kNoInstrument) return;

  bool gm = editor.midiMode.gmMode != 0;
  uint8_t channel = kMelodicChannel;
  if (song::IsDrumSet(instrument)) {
    channel = kDrumChannel;
    uint8_t program = gm ? 0 : song::kDrumSetPrograms[instrument - song::kFirstDrumSet];
    SendProgram(editor, channel, 0, program);
  } else if (instrument > song::kFirstDrumSet + song::kDrumSetCount - 1) {
    // 0xF9..0xFE: no bank or program of their own.
  } else if (gm) {
    SendProgram(editor, channel, 0, instrument);
  } else if (instrument < song::kGsInstrumentCount) {
    const song::GsInstrument& gs = song::kGsInstrumentTable[instrument];
    SendProgram(editor, channel, gs.bank, gs.program);
  } else {
    // Beyond the GS table (only a file can hold it): the player's choice, bank 0 program 0.
    SendProgram(editor, channel, 0, 0);
  }

  Send(editor, uint8_t(0xB0 + channel), 0x5B, settings.reverb);
  Send(editor, uint8_t(0xB0 + channel), 0x5D, settings.chorus);
  Send(editor, uint8_t(0xB0 + channel), 0x0A, settings.pan);
  Send(editor, uint8_t(0xB0 + channel), 0x01, 0x00);
  Send(editor, uint8_t(0xE0 + channel), 0x00, 0x40);
  ReleasePreviewNote(editor);
  Send(editor, uint8_t(0x90 + channel), uint8_t(note - 1), settings.velocity);
  editor.patternEditing.previewNote = note;
  editor.patternEditing.previewChannel = channel;
}

void ReleasePreviewNote(Editor& editor) {
  PatternEditing& editing = editor.patternEditing;
  if (editing.previewNote == kNoPreviewNote) return;
  Send(editor, uint8_t(0x80 + editing.previewChannel), uint8_t(editing.previewNote - 1), 0x7F);
  editing.previewNote = kNoPreviewNote;
}

}  // namespace editor
