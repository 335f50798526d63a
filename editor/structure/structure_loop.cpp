/*
 * Runs the order-list screen: it draws the view, reads keys and turns them into cursor moves,
 * order edits, playback commands and dialogs. MainLoop works out the trace flag, redraws both
 * views, then feeds keys to StructureKey until one returns true, which brings the next pass.
 * StructureKey sorts a key into the scan-code, Enter, Esc, undo or character path. The handlers
 * share their state through Editor, and the order changes made directly here sit between
 * BeginAction and EndAction.
 */
#include "editor/structure/structure_loop.h"

#include "editor/dialogs/fast_help.h"
#include "editor/dialogs/main_menu.h"
#include "editor/dialogs/mixer_panel.h"
#include "editor/dialogs/ports_window.h"
#include "editor/editor.h"
#include "editor/editor_keys.h"
#include "editor/pattern/pattern_editor.h"
#include "editor/pattern/pattern_view.h"
#include "editor/playback.h"
#include "editor/session/startup.h"
#include "editor/session/undo_keys.h"
#include "editor/structure/main_screen.h"
#include "editor/structure/structure_keys.h"

namespace editor {

namespace {

constexpr uint8_t kScanAltX = 0x2D;
// PgUp and PgDn repeat the single cursor step this many times, so the step's own limits hold
// throughout.
constexpr uint8_t kPageLines = 8;
constexpr uint8_t kShiftKeys = pc::kRightShift | pc::kLeftShift;

// Shift+1..8 on the US layout: the mute keys of the eight visible track columns.
constexpr char kMuteKeys[] = "!@#$%^&*";

// End markers share the entry byte with pattern numbers, so test an entry here before using it as
// a pattern number.
bool IsEnd(uint8_t entry) {
  return entry == song::kOrderStop || entry == song::kOrderGoTo;
}

// The hook carries an untyped pointer; the cast holds because MainLoop stores the Editor itself as
// the context.
void DrawPatternHook(void* context) {
  DrawPatternView(*static_cast<Editor*>(context));
}
void DrawStructureHook(void* context) {
  DrawStructureView(*static_cast<Editor*>(context));
}

// The caller must have checked that the cursor's entry is a pattern and not an end marker, as
// StructureKey does; nothing is tested here.
void EnterPatternEditor(Editor& editor) {
  editor::PatternEditorState& p = editor.pattern;
  p.shownPattern = editor.soundtrack.header.orderEntry(CursorEntry(editor));
  p.cursorColumn = 0;
  p.firstTrack = 0;
  // While tracing, the row follows the music, so it is left alone.
  if (!editor.traceFollows) p.cursorRow = 0;
  p.marking = 0;
  PatternEditor(editor);
}

// The column counts from the first visible track: with firstTrack 8, column 7 toggles index 15.
void ToggleMute(Editor& editor, int column) {
  uint8_t& flag = editor.player.muted[editor.pattern.firstTrack + column];
  flag = flag ? 0 : 1;
}

bool ExtendedKey(Editor& editor, uint8_t scan) {
  bool tracing = editor.traceFollows;
  uint8_t entry = editor.soundtrack.header.orderEntry(CursorEntry(editor));
  switch (scan) {
    case ui::kScanUp:
      if (tracing) return false;
      CursorUp(editor);
      return true;
    case ui::kScanDown:
      // Down passes on CursorDown's result, so a step it refuses causes no redraw; PgDn ignores
      // that result and returns true.
      return !tracing && CursorDown(editor);
    case ui::kScanPgUp:
      if (tracing) return false;
      for (int i = 0; i < kPageLines; ++i) CursorUp(editor);
      return true;
    case ui::kScanPgDn:
      if (tracing) return false;
      for (int i = 0; i < kPageLines; ++i) CursorDown(editor);
      return true;
    case ui::kScanHome:
      if (tracing) return false;
      CursorHome(editor);
      return true;
    case ui::kScanEnd:
      if (tracing) return false;
      CursorEnd(editor);
      return true;
    case ui::kScanLeft:
      editor.structure.orderColumn = 0;
      return true;
    case ui::kScanRight:
      // The transpose column can be entered only from an entry that holds a pattern.
      if (IsEnd(entry)) return false;
      editor.structure.orderColumn = 1;
      return true;
    case kScanIns:
      // An end marker in entry 126 means the list is full: the end is looked for in entries 0..126
      // only, so the marker has no room to move down.
      if (IsEnd(editor.soundtrack.header.orderEntry(song::kOrderEntries - 2))) return false;
      InsertEntry(editor, ShiftHeld(editor));
      return true;
    case ui::kScanDel:
      if (IsEnd(entry)) return false;
      DeleteEntry(editor);
      return true;
    case kScanF1:
      if (editor.player.Playing()) {
        editor.player.Stop();
      } else {
        StartPlayback(editor, CursorEntry(editor));
      }
      return true;
    case kScanF2:
      ResumePlayback(editor);
      return true;
    case kScanAltX:
      // This is the way out of MainLoop, so the case has no return of its own.
      Shutdown(editor);
    default:
      return false;
  }
}

bool CharacterKey(Editor& editor, uint8_t character) {
  int entry = CursorEntry(editor);
  const song::SongHeader& header = editor.soundtrack.header;
  uint8_t value = header.orderEntry(entry);
  bool transposeColumn = editor.structure.orderColumn == 1;

  // Hex digits come first: a character taken as a digit never reaches the mute keys or the switch,
  // even when EnterDigit refuses it.
  if (int digit = HexKeyValue(character); digit >= 0) return EnterDigit(editor, uint8_t(digit));
  for (int k = 0; kMuteKeys[k]; ++k) {
    if (character == uint8_t(kMuteKeys[k])) {
      ToggleMute(editor, k);
      return true;
    }
  }
  switch (character) {
    case '+':
    case '-': {
      bool up = character == '+';
      if (transposeColumn) {
        uint8_t transpose = header.orderTranspose(entry);
        editor.edits.BeginAction(EditAction::OrderTranspose);
        // Bit 7 is the sign and the low seven bits stay: '-' turns 0x05 into 0x85 and '+' turns it
        // back. Neither key steps the amount.
        editor.edits.SetOrderTranspose(entry,
                                       up ? uint8_t(transpose & 0x7F) : uint8_t(transpose | 0x80));
        editor.edits.EndAction();
        return true;
      }
      if (IsEnd(value)) return false;
      // Keeps the entry within the existing patterns: with three of them, '+' on 2 is refused
      // because 3 >= 3, and '-' on 0 is refused too.
      if (up ? value + 1 >= header.patternCount() : value == 0) return false;
      editor.edits.BeginAction(EditAction::OrderEntry);
      editor.edits.SetOrderEntry(entry, uint8_t(up ? value + 1 : value - 1));
      editor.edits.EndAction();
      return true;
    }
    case 'g':
      // 'g' acts only on a Stop and 's' only on a Go-to, so neither can overwrite a pattern entry.
      if (value != song::kOrderStop) return false;
      editor.edits.BeginAction(EditAction::OrderEntry);
      editor.edits.SetOrderEntry(entry, song::kOrderGoTo);
      editor.edits.EndAction();
      return true;
    case 's':
      if (value != song::kOrderGoTo) return false;
      editor.edits.BeginAction(EditAction::OrderEntry);
      editor.edits.SetOrderEntry(entry, song::kOrderStop);
      editor.edits.EndAction();
      return true;
    case 'T':
      if (editor.player.Playing()) return false;
      editor.pattern.traceMode = editor.pattern.traceMode ? 0 : 1;
      return true;
    case 'E':
      EraseSoundtrack(editor);
      return true;
    case '`':
      MixerPanel(editor);
      return true;
    case '?':
      FastHelp(editor, HelpScreen::Structure);
      return true;
    case 'P':
      // Beyond the design: Shift+P has no meaning here, and P names the ports.
      return PortsWindow(editor);
    default:
      return false;
  }
}

}  // namespace

bool StructureKey(Editor& editor, const pc::BiosKey& key) {
  // The BIOS gives character 0 or 0xE0 for keys without a character of their own, so only the scan
  // code tells them apart.
  if (key.character == 0 || key.character == 0xE0) return ExtendedKey(editor, key.scan);
  if (key.character == kCharCtrlEnter) {
    if (IsEnd(editor.soundtrack.header.orderEntry(CursorEntry(editor)))) return false;
    EnterPatternEditor(editor);
    return true;
  }
  if (key.character == ui::kCharEnter) {
    uint8_t entry = editor.soundtrack.header.orderEntry(CursorEntry(editor));
    // Renaming needs the cursor in the pattern column, on an entry that holds a pattern.
    if (editor.structure.orderColumn != 0 || IsEnd(entry)) return false;
    RenamePattern(editor);
    return true;
  }
  if (key.character == ui::kCharEsc) {
    MainMenu(editor);
    return true;
  }
  // Undo keys are tried before characters, so one that acts is not also taken as an entry key.
  if (UndoKey(editor, key)) return true;
  return CharacterKey(editor, key.character);
}

void MainLoop(Editor& editor) {
  // The hooks keep a pointer to the editor, so it must outlive the timer's use of them.
  editor.timer.drawPatternView = editor::ViewHook{&DrawPatternHook, &editor};
  editor.timer.drawStructureView = editor::ViewHook{&DrawStructureHook, &editor};
  for (;;) {
    // Worked out once a pass: a navigation key refused while the cursor follows the music stays
    // refused until a key that acts brings the next pass.
    editor.traceFollows = TraceFollows(editor);
    DrawSongInfo(editor);
    editor.pattern.showCellCursor = 0;
    editor.structure.showStructureCursor = 1;
    // The flag is up only around this draw; the timer's hook can draw the same view, so keep both
    // writes next to the call.
    editor.structure.structureDrawing = 1;
    DrawStructureView(editor);
    editor.structure.structureDrawing = 0;
    // Set before DrawPatternView so that the pattern shown follows the order cursor.
    editor.pattern.shownPattern = editor.soundtrack.header.orderEntry(CursorEntry(editor));
    editor.pattern.drawing = 1;
    DrawPatternView(editor);
    editor.pattern.drawing = 0;
    while (!StructureKey(editor, editor.toolkit.ReadKey())) {
    }
  }
}

}  // namespace editor
