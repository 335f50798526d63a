#include "editor/pattern/midi_keyboard.h"

#include <algorithm>

#include "editor/editor.h"
#include "editor/pattern/cell_entry.h"
#include "editor/pattern/cursor_place.h"
#include "editor/pattern/note_preview.h"
#include "song/cell_encoding.h"

namespace editor {

namespace {

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kPitchBend = 0xE0;
constexpr uint8_t kModulation = 0x01;
constexpr uint8_t kSustainPedal = 0x40;
constexpr uint8_t kReleaseVelocity = 0x40;
constexpr uint8_t kThruChannelElsewhere = 0;  // MIDI channel 1

void Send(Editor& editor, uint8_t status, uint8_t first, uint8_t second) {
  editor.player.port.WriteByte(status);
  editor.player.port.WriteByte(first);
  editor.player.port.WriteByte(second);
}

bool MidiNotesSounding(const Editor& editor) {
  const MidiKeyboardState& state = editor.midiKeyboard;
  return state.enteredKey >= 0 || std::any_of(state.thruChannel.begin(), state.thruChannel.end(),
                                              [](uint8_t channel) { return channel != 0; });
}

// The channel a thru message goes to. In the pattern editor with the music stopped, the cursor
// track's instrument: the first note of a phrase sends its program and settings as the preview
// does, the notes and controls that join it reuse its channel. Elsewhere, and while the player
// owns the channels, channel 1 as it stands: no program change disturbs the music. -1: the
// cursor track has no instrument, and nothing sounds.
int ThruChannel(Editor& editor, bool noteOn) {
  if (editor.midiKeyboard.patternEditorDepth == 0 || editor.player.Playing())
    return kThruChannelElsewhere;
  int track = CursorTrack(editor.pattern);
  if (!MidiNotesSounding(editor))
    return noteOn ? SetUpPreviewChannel(editor, track) : PreviewChannelOf(editor, track);
  for (uint8_t channel : editor.midiKeyboard.thruChannel) {
    if (channel != 0) return channel - 1;
  }
  const PatternEditing& editing = editor.patternEditing;
  if (editing.previewNote != kNoPreviewNote) return editing.previewChannel;
  return PreviewChannelOf(editor, track);
}

bool EntryOpen(const Editor& editor) {
  return editor.midiKeyboard.redraw != nullptr && !editor.player.Playing() &&
         Position(editor.pattern) == CellPosition::Note && editor.midiKeyboard.enteredKey < 0;
}

void EndThruNote(Editor& editor, uint8_t key) {
  uint8_t& channel = editor.midiKeyboard.thruChannel[key];
  if (channel == 0) return;
  Send(editor, uint8_t(kNoteOff + channel - 1), key, kReleaseVelocity);
  channel = 0;
}

// Recording: the shown pattern plays alone and the cell mode waits for a key.
bool Recording(const Editor& editor) {
  const MidiKeyboardState& state = editor.midiKeyboard;
  const player::Player& player = editor.player;
  return state.recordArmed && state.redraw != nullptr && player.Playing() &&
         player.followOrder == 0 && player.currentPattern == editor.pattern.shownPattern;
}

// A note-on of a take: the note goes into the cursor track at the row playing when it came.
void RecordNote(Editor& editor, const pc::MidiInEvent& event) {
  MidiKeyboardState& state = editor.midiKeyboard;
  uint8_t key = event.bytes[1] & 0x7F;
  int row = RowPlayingAt(editor, event.timeNs);
  if (row < 0) return;
  if (key > song::kNoteHighest - 1) {
    editor.messages.Show({"MIDI note above B-7: not entered"});
    return;
  }
  bool chordHeld = state.recordedKey >= 0 && state.thruChannel[size_t(state.recordedKey)] != 0;
  if (chordHeld && row == state.recordedRow) return;
  state.recordedKey = key;
  state.recordedRow = row;
  if (!state.takeOpen) {
    editor.edits.BeginAction(EditAction::Note);
    state.takeOpen = true;
    state.takeNoteRows.reset();
  }
  editor.edits.SetNote(editor.pattern.shownPattern, CursorTrack(editor.pattern), row,
                       uint8_t(key + 1));
  state.takeNoteRows.set(size_t(row));
}

// A note-off of a take, when the user asked for them: the last note that landed ends with a cut
// at the row playing when it came. Only that note's: the track sounds one note at a time, so
// the note-off of an earlier note of a legato line, or of a chord's other notes, would cut the
// note after it. A note held for less than a row leaves no cut (its row has the note).
void RecordNoteOff(Editor& editor, const pc::MidiInEvent& event) {
  MidiKeyboardState& state = editor.midiKeyboard;
  uint8_t key = event.bytes[1] & 0x7F;
  if (!state.noteOffsAsCuts || !state.takeOpen || key != state.recordedKey) return;
  int row = RowPlayingAt(editor, event.timeNs);
  if (row < 0) return;
  state.recordedKey = -1;
  if (state.takeNoteRows.test(size_t(row))) return;
  editor.edits.SetNote(editor.pattern.shownPattern, CursorTrack(editor.pattern), row,
                       song::kNoteCut);
}

void NoteOn(Editor& editor, uint8_t key, uint8_t velocity) {
  MidiKeyboardState& state = editor.midiKeyboard;
  if (EntryOpen(editor)) {
    if (key > song::kNoteHighest - 1) {
      editor.messages.Show({"MIDI note above B-7: not entered"});
      return;
    }
    EnterNoteValue(editor, uint8_t(key + 1));
    // The MIDI key holds this preview, not a computer key: its note-off ends it. (In the wait
    // for a key no keystroke is current, so the preview took none; said here where it matters.)
    editor.patternEditing.previewKey = 0;
    state.enteredKey = key;
    state.redraw(editor);
    return;
  }
  int channel = ThruChannel(editor, true);
  if (channel < 0) return;
  EndThruNote(editor, key);
  Send(editor, uint8_t(kNoteOn + channel), key, velocity);
  state.thruChannel[key] = uint8_t(channel + 1);
}

void NoteOff(Editor& editor, uint8_t key) {
  MidiKeyboardState& state = editor.midiKeyboard;
  if (key == state.enteredKey) {
    state.enteredKey = -1;
    PatternEditing& editing = editor.patternEditing;
    if (editing.previewNote == key + 1 && editing.previewKey == 0) ReleasePreviewNote(editor);
    return;
  }
  EndThruNote(editor, key);
}

}  // namespace

void InstallMidiKeyboard(Editor& editor) {
  editor.machine.SetMidiInputHandler(
      [&editor](const pc::MidiInEvent& event) { HandleMidiInput(editor, event); });
}

void HandleMidiInput(Editor& editor, const pc::MidiInEvent& event) {
  // Before start-up has readied the port and the soundtrack, a note has nowhere to go.
  if (editor.stage < StartupStage::SongReady) return;
  if (event.length != 3) return;  // program change and channel pressure are not passed on
  uint8_t kind = event.bytes[0] & 0xF0;
  uint8_t first = event.bytes[1] & 0x7F;
  uint8_t second = event.bytes[2] & 0x7F;
  if (kind == kNoteOn && second != 0) {
    if (Recording(editor)) RecordNote(editor, event);
    NoteOn(editor, first, second);
  } else if (kind == kNoteOn || kind == kNoteOff) {
    if (Recording(editor)) RecordNoteOff(editor, event);
    NoteOff(editor, first);
  } else if ((kind == kControlChange && (first == kSustainPedal || first == kModulation)) ||
             kind == kPitchBend) {
    int channel = ThruChannel(editor, false);
    if (channel >= 0) Send(editor, uint8_t(kind + channel), first, second);
  }
}

void NoteRowTimes(Editor& editor) {
  MidiKeyboardState& state = editor.midiKeyboard;
  const player::Player& player = editor.player;
  if (!player.Playing()) {
    state.seenRow = 0xFFFF;
    state.rowStarts = {};
    return;
  }
  if (player.row == state.seenRow) return;
  state.seenRow = player.row;
  // The player counts on past the row it has just played.
  std::rotate(state.rowStarts.begin(), state.rowStarts.begin() + 1, state.rowStarts.end());
  state.rowStarts.back() = {(player.row + song::kRows - 1) % song::kRows, editor.machine.NowNs()};
}

int RowPlayingAt(const Editor& editor, int64_t ns) {
  const auto& starts = editor.midiKeyboard.rowStarts;
  // The last row that began by then (the oldest kept, for a note older than all of them).
  int at = -1;
  for (int i = 0; i < int(starts.size()); ++i) {
    if (starts[size_t(i)].row < 0) continue;
    if (at < 0 || starts[size_t(i)].ns <= ns) at = i;
  }
  if (at < 0) return -1;
  const MidiKeyboardState::RowStart& start = starts[size_t(at)];
  // Its length: up to the next row's start, or the player's speed at the timer's rate.
  int64_t length = at + 1 < int(starts.size())
                       ? starts[size_t(at) + 1].ns - start.ns
                       : int64_t(editor.player.speed) * editor.machine.pit.PeriodNs();
  bool pastMiddle = 2 * (ns - start.ns) >= length;
  return pastMiddle ? (start.row + 1) % song::kRows : start.row;
}

void ToggleRecording(Editor& editor) {
  EndTake(editor);
  editor.midiKeyboard.recordArmed = !editor.midiKeyboard.recordArmed;
}

void EndTake(Editor& editor) {
  if (!editor.midiKeyboard.takeOpen) return;
  editor.midiKeyboard.takeOpen = false;
  editor.edits.EndAction();
}

void ReleaseInputNotes(Editor& editor) {
  MidiKeyboardState& state = editor.midiKeyboard;
  for (int key = 0; key < 128; ++key) EndThruNote(editor, uint8_t(key));
  if (state.enteredKey >= 0) NoteOff(editor, uint8_t(state.enteredKey));
}

bool NoteOffsAsCutsSetting(const std::optional<std::string>& variable,
                           const std::string& remembered) {
  return variable ? *variable == "cut" : remembered == "cut";
}

CellModeMidiEntry::CellModeMidiEntry(Editor& editor, void (*redraw)(Editor&)) : editor_(editor) {
  editor_.midiKeyboard.redraw = redraw;
}

CellModeMidiEntry::~CellModeMidiEntry() {
  editor_.midiKeyboard.redraw = nullptr;
  // Whatever ends the wait (a key, the end of the program) ends the take first.
  EndTake(editor_);
}

InPatternEditor::InPatternEditor(Editor& editor) : editor_(editor) {
  ++editor_.midiKeyboard.patternEditorDepth;
}

InPatternEditor::~InPatternEditor() {
  --editor_.midiKeyboard.patternEditorDepth;
}

}  // namespace editor
