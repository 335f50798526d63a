// The cell mode's key loop: every key of the pattern editor is dispatched here to the cursor
// moves, the cell entry, the block and clipboard operations and the other screens.
#include "editor/pattern/pattern_editor.h"

#include <string_view>

#include "editor/dialogs/fast_help.h"
#include "editor/dialogs/mixer_panel.h"
#include "editor/editor.h"
#include "editor/editor_keys.h"
#include "editor/pattern/block_ops.h"
#include "editor/pattern/cell_cursor.h"
#include "editor/pattern/cell_entry.h"
#include "editor/pattern/cursor_place.h"
#include "editor/pattern/midi_keyboard.h"
#include "editor/pattern/note_preview.h"
#include "editor/pattern/pattern_play.h"
#include "editor/pattern/pattern_view.h"
#include "editor/pattern/track_clipboard.h"
#include "editor/pattern/track_steps.h"
#include "editor/playback.h"
#include "editor/session/undo_keys.h"
#include "editor/structure/main_screen.h"
#include "editor/track_settings/track_settings.h"

namespace editor {

namespace {

// The piano keys: the middle letter row plays the naturals, the row above it the sharps.
constexpr std::string_view kNoteKeys = "awsedftgyhujkolp;'";
constexpr int kPageRows = 8;
// Ctrl+R, which the design leaves without a meaning: arms live recording from the MIDI input.
constexpr uint8_t kCharCtrlR = 0x12;

namespace scan {
constexpr uint8_t kF5 = 0x3F;
constexpr uint8_t kF9 = 0x43;
constexpr uint8_t kShiftF1 = 0x54;
constexpr uint8_t kShiftF2 = 0x55;
constexpr uint8_t kShiftF3 = 0x56;
constexpr uint8_t kShiftF5 = 0x58;
constexpr uint8_t kShiftF8 = 0x5B;
constexpr uint8_t kCtrlF1 = 0x5E;
constexpr uint8_t kCtrlF2 = 0x5F;
constexpr uint8_t kCtrlF3 = 0x60;
}  // namespace scan

constexpr uint8_t kRowOfFunctionKey[] = {0, 16, 32, 48, 63};

bool AtNote(const Editor& editor) {
  return Position(editor.pattern) == CellPosition::Note;
}

// The piano key (0..17) a keystroke plays at the note position, or -1. In the window a key
// also tells its place on the US keyboard, and the piano lies by place whatever a national
// layout prints on the keys; there a held Shift, Ctrl or Alt, or an upper-case letter (Caps
// Lock), plays nothing, as upper-case letters are no piano keys. A US pair (the script
// driver's) goes by its character.
int PianoKey(const Editor& editor, const pc::BiosKey& key) {
  size_t index = std::string_view::npos;
  if (key.usPosition == 0) {
    if (key.character != 0) index = kNoteKeys.find(char(key.character));
  } else {
    constexpr uint8_t kHeld = pc::kLeftShift | pc::kRightShift | pc::kCtrl | pc::kAlt;
    bool upperCase = key.character >= 'A' && key.character <= 'Z';
    if ((editor.machine.keyboard.ShiftFlags() & kHeld) == 0 && !upperCase)
      index = kNoteKeys.find(key.usPosition);
  }
  return index == std::string_view::npos ? -1 : int(index);
}

// Down and Up, with their block meaning when Shift is held at the note position.
void Down(Editor& editor) {
  if (TraceFollows(editor)) return;
  if (ShiftHeld(editor) && AtNote(editor)) {
    ExtendBlockDown(editor);
  } else {
    CellCursorDown(editor);
  }
}

void Up(Editor& editor) {
  if (TraceFollows(editor)) return;
  if (ShiftHeld(editor) && AtNote(editor)) {
    ExtendBlockUp(editor);
  } else {
    CellCursorUp(editor);
  }
}

// Returns false when the key ends the loop.
bool CharacterKey(Editor& editor, uint8_t character) {
  editor::PatternEditorState& state = editor.pattern;
  switch (character) {
    case ui::kCharEsc:
      return false;
    case kCharTab:
      NextTrack(editor);
      return true;
    case '?':
      FastHelp(editor, HelpScreen::Pattern);
      return true;
    case '`':
      MixerPanel(editor);
      return true;
    case kCharCtrlR:
      ToggleRecording(editor);
      return true;
    case 'T':
      if (!editor.player.Playing()) state.traceMode ^= 1;
      return true;
    case kCharCtrlEnter:
      ReleasePreviewNote(editor);
      TrackSettingsMode(editor);
      return true;
    default:
      break;
  }
  if (MuteKey(editor, character)) return true;
  if (!AtNote(editor)) {
    if (character == ui::kCharEnter) {
      PickCellValue(editor);
    } else if (int digit = HexKeyValue(character); digit >= 0) {
      EnterCellDigit(editor, uint8_t(digit));
    }
    return true;
  }
  if (character == ' ' || character == '-') {
    ContinueNote(editor);
  } else if (character >= '0' && character <= '7') {
    OctaveKey(editor, character - '0');
  } else if (character == '=') {
    CutNote(editor);
  } else if (character == 'C') {
    CopyBlock(editor);
  } else if (character == '<') {
    TransposeBlock(editor, -1);
  } else if (character == '>') {
    TransposeBlock(editor, +1);
  }
  return true;
}

void ExtendedKey(Editor& editor, uint8_t code) {
  editor::PatternEditorState& state = editor.pattern;
  switch (code) {
    case ui::kScanRight:
      state.marking = 0;
      if (ShiftHeld(editor)) {
        NextPattern(editor);
      } else {
        CellCursorRight(editor);
      }
      return;
    case ui::kScanLeft:
      state.marking = 0;
      if (ShiftHeld(editor)) {
        PreviousPattern(editor);
      } else {
        CellCursorLeft(editor);
      }
      return;
    case ui::kScanDown:
      Down(editor);
      return;
    case ui::kScanUp:
      Up(editor);
      return;
    case ui::kScanPgDn:
      for (int i = 0; i < kPageRows; ++i) Down(editor);
      return;
    case ui::kScanPgUp:
      for (int i = 0; i < kPageRows; ++i) Up(editor);
      return;
    case ui::kScanHome:
      if (TraceFollows(editor)) return;
      if (ShiftHeld(editor)) {
        state.firstTrack = 0;
        state.cursorColumn = uint8_t(CellPosition::Note);
      } else {
        state.cursorRow = 0;
      }
      return;
    case ui::kScanEnd:
      if (TraceFollows(editor)) return;
      if (ShiftHeld(editor)) {
        state.firstTrack = kLastFirstTrack;
        state.cursorColumn = kLastCursorColumn;
      } else {
        state.cursorRow = kLastRow;
      }
      return;
    case kScanShiftTab:
      PreviousTrack(editor);
      return;
    case kScanIns:
      InsertRow(editor, ShiftHeld(editor));
      return;
    case ui::kScanDel:
      DeleteRow(editor, ShiftHeld(editor));
      return;
    case scan::kShiftF1:
      ClearTrack(editor);
      return;
    case scan::kCtrlF1:
      ClearPattern(editor);
      return;
    case scan::kShiftF2:
      CopyTrack(editor);
      return;
    case scan::kShiftF3:
      PasteTrack(editor);
      return;
    case scan::kCtrlF2:
      CopyPattern(editor);
      return;
    case scan::kCtrlF3:
      PastePattern(editor);
      return;
    case kScanF1:
      PlayOrStopPattern(editor);
      return;
    case kScanF2:
      // The preview would otherwise sound on under the music until the editor is left.
      ReleasePreviewNote(editor);
      ResumePlayback(editor);
      return;
    default:
      break;
  }
  if (code >= scan::kF5 && code <= scan::kF9) {
    state.cursorRow = kRowOfFunctionKey[code - scan::kF5];
  } else if (code >= scan::kShiftF5 && code <= scan::kShiftF8) {
    state.firstTrack = uint8_t(kVisibleTracks * (code - scan::kShiftF5));
  }
}

void DrawViews(Editor& editor) {
  editor.traceFollows = TraceFollows(editor);
  editor.pattern.showCellCursor = 1;
  editor.pattern.showSettingsCursor = 0;
  editor.structure.showStructureCursor = 0;
  editor.structure.structureDrawing = 1;
  DrawStructureView(editor);
  editor.structure.structureDrawing = 0;
  editor.pattern.drawing = 1;
  DrawPatternView(editor);
  editor.pattern.drawing = 0;
}

}  // namespace

void PatternEditor(Editor& editor) {
  InPatternEditor midiThruHere(editor);
  for (;;) {
    DrawViews(editor);
    pc::BiosKey key;
    {
      // A MIDI keyboard enters notes only while this loop itself waits for a key.
      CellModeMidiEntry midiEntry(editor, &DrawViews);
      key = editor.toolkit.ReadKey();
    }
    bool extended = key.character == 0 || key.character == 0xE0;
    if (UndoKey(editor, key, UndoScope::PatternContents)) {
      continue;
    } else if (int piano = AtNote(editor) ? PianoKey(editor, key) : -1; piano >= 0) {
      EnterNote(editor, piano);
    } else if (extended) {
      ExtendedKey(editor, key.scan);
    } else if (!CharacterKey(editor, key.character)) {
      break;
    }
  }
  editor::PatternEditorState& state = editor.pattern;
  if (!TraceFollows(editor)) state.cursorRow = 0;
  state.firstTrack = 0;
  editor.pattern.drawing = 1;
  DrawPatternView(editor);
  editor.pattern.drawing = 0;
  ReleasePreviewNote(editor);
  state.showCellCursor = 0;
}

}  // namespace editor
