// The pattern view. It runs in the key loops and inside the timer interrupt, so it writes the
// text page directly, allocates nothing and reads only the pattern, the settings and the
// player's flags.
#include "editor/pattern/pattern_view.h"

#include <algorithm>

#include "editor/editor.h"
#include "editor/pattern/cursor_place.h"
#include "editor/pattern/pattern_view_layout.h"
#include "editor/screen_cells.h"
#include "song/cell_encoding.h"

namespace editor {

namespace {

using namespace view;

// Headers, markers, the name and the ruler are written whatever lies there; the pattern lines,
// the settings and the cursors spare the cells of a box drawn over the view.
class TextPage : public ScreenCells {
 public:
  explicit TextPage(Editor& editor)
      : ScreenCells(editor.machine.memory), spared_(editor.machine.memory) {}

  // "Unprotected" describes the cells, not the write: this skips the cells a box covers, while the
  // inherited Put and SetAttribute write over them.
  void PutUnprotected(int x, int y, uint8_t character, uint8_t attribute) {
    spared_.Put(x, y, character, attribute);
  }
  void ColourUnprotected(int x, int y, uint8_t attribute) { spared_.SetAttribute(x, y, attribute); }
  void BlankLine(int y) {
    for (int x = 0; x < kColumns; ++x) PutUnprotected(x, y, ' ', kBlankAttribute);
  }

 private:
  ProtectedCells spared_;
};

// Only the low four bits count, so callers need not mask: for 0x3A, Hex(value >> 4) gives '3' and
// Hex(value) gives 'A'.
uint8_t Hex(int value) {
  return uint8_t(song::kHexDigits[value & 0x0F]);
}

void PutHexPair(TextPage& page, int x, int y, uint8_t value, uint8_t attribute) {
  page.PutUnprotected(x, y, Hex(value >> 4), attribute);
  page.PutUnprotected(x + 1, y, Hex(value), attribute);
}

// The order-list entry under the structure cursor; a cursor left out of range by a file reads
// the last entry instead of a byte past the list.
uint8_t EntryUnderStructureCursor(const Editor& editor) {
  int entry = editor.structure.orderTop + editor.structure.orderRow;
  return editor.soundtrack.header.orderEntry(std::min(entry, song::kOrderEntries - 1));
}

void DrawBlankForm(Editor& editor, TextPage& page) {
  for (int y = kHeaderRow; y <= kPanRow; ++y) page.BlankLine(y);
  for (int i = 0; i < song::header::kPatternNameSize; ++i)
    page.Put(kNameColumn + i, kNameRow, ' ', kNameAttribute);
  // Here the ruler stays without the marks of the tracks on view, which DrawPatternView adds only
  // when a pattern is shown.
  DrawTrackRuler(editor);
}

void DrawHeadersAndMarkers(Editor& editor, TextPage& page, int firstTrack) {
  for (int k = 0; k < kVisibleTracks; ++k) {
    int c = TrackColumnStart(k);
    // Track numbers are shown from 1: firstTrack 8 with k 2 gives 11. The loop below takes
    // kMarkerWidth characters from the eight of the header, so that width must not exceed 8.
    int number = firstTrack + k + 1;
    char header[] = {
        'T', 'r', 'a', 'c', 'k', ' ', char('0' + number / 10), char('0' + number % 10)};
    for (int i = 0; i < kMarkerWidth; ++i) page.Put(c + i, kHeaderRow, header[i], kHeaderAttribute);
    bool muted = editor.player.muted[firstTrack + k] != 0;
    for (int i = 0; i < kMarkerWidth; ++i) {
      // Blanks are written for a sounding track too, to wipe the marker once a mute is lifted.
      page.Put(c + i, kMarkerRow, muted ? kMuteMarker[i] : ' ',
               muted ? kMutedAttribute : kBlankAttribute);
    }
  }
}

void DrawSettings(Editor& editor, TextPage& page, int pattern, int firstTrack) {
  const song::SongHeader& header = editor.soundtrack.header;
  for (int k = 0; k < kVisibleTracks; ++k) {
    int c = TrackColumnStart(k);
    song::TrackDefaultValues values = song::GetTrackDefaults(header, pattern, firstTrack + k);
    page.PutUnprotected(c, kInstrumentRow, 'I', kSettingAttribute);
    PutHexPair(page, c + 1, kInstrumentRow, values.instrument, kSettingAttribute);
    page.PutUnprotected(c + 4, kInstrumentRow, 'V', kSettingAttribute);
    // The velocity byte also carries the star flag, so the digits show it masked and the flag gets
    // its own cell on the pan row.
    PutHexPair(page, c + 5, kInstrumentRow, values.velocity & song::kVelocityMask,
               kSettingAttribute);
    page.PutUnprotected(c, kReverbRow, 'R', kSettingAttribute);
    PutHexPair(page, c + 1, kReverbRow, values.reverb, kSettingAttribute);
    page.PutUnprotected(c + 4, kReverbRow, 'C', kSettingAttribute);
    PutHexPair(page, c + 5, kReverbRow, values.chorus, kSettingAttribute);
    page.PutUnprotected(c + 2, kPanRow, 'P', kSettingAttribute);
    PutHexPair(page, c + 3, kPanRow, values.pan, kSettingAttribute);
    bool star = (values.velocity & song::kVelocityStarFlag) != 0;
    page.PutUnprotected(c + 6, kPanRow, star ? '*' : ' ', kStarAttribute);
  }
}

// What stays the same for every line of one draw, worked out once by DrawLines.
struct LineContext {
  song::ConstPatternView cells;
  int firstTrack;
  int playingRow;  // -1 when the shown pattern is not the one playing
  bool blockShown;
  int blockVisibleTrack;  // -1 when the block's track is not on view
  int blockStart;
  // The first row after the block: start 4 and end 8 highlight rows 4 to 7.
  int blockEnd;
};

void DrawLine(TextPage& page, const LineContext& context, int y, int q) {
  // The highlight is ORed into the attribute of each cell of the line, so the cells keep their own
  // colour bits. A playingRow of -1 matches no row.
  uint8_t playing = q == context.playingRow ? kPlayingHighlight : 0;
  auto put = [&](int x, uint8_t character, uint8_t attribute) {
    page.PutUnprotected(x, y, character, uint8_t(attribute | playing));
  };
  put(0, ' ', kBlankAttribute);
  put(1, Hex(q >> 4), kRowNumberAttribute);
  put(2, Hex(q), kRowNumberAttribute);
  put(3, ' ', kBlankAttribute);
  put(4, ' ', kBlankAttribute);
  for (int k = 0; k < kVisibleTracks; ++k) {
    // A track takes nine columns from c: speed, command, two parameter digits, a gap, three note
    // characters and a gap. DrawCellCursor relies on these offsets.
    int c = TrackColumnStart(k);
    int track = context.firstTrack + k;
    song::Cell cell = context.cells.CellAt(track, q);
    uint8_t command = cell.Command();
    put(c, Hex(cell.Speed()), kSpeedAttribute);
    put(c + 1, Hex(command), command ? kCommandAttribute : kQuietDigitAttribute);
    // Without a command the parameter digits are still drawn, but in the quiet colour.
    uint8_t parameterAttribute = command ? kParameterAttribute : kQuietDigitAttribute;
    put(c + 2, Hex(cell.parameter >> 4), parameterAttribute);
    put(c + 3, Hex(cell.parameter), parameterAttribute);
    put(c + 4, ' ', kBlankAttribute);
    bool inBlock = context.blockShown && k == context.blockVisibleTrack &&
                   q >= context.blockStart && q < context.blockEnd;
    uint8_t noteAttribute = inBlock ? uint8_t(kNoteAttribute | kBlockHighlight) : kNoteAttribute;
    song::NoteTextChars note = song::NoteText(cell.note);
    for (int i = 0; i < 3; ++i) put(c + 5 + i, uint8_t(note[i]), noteAttribute);
    put(c + 8, ' ', kBlankAttribute);
  }
  put(kColumns - 3, ' ', kBlankAttribute);
  put(kColumns - 2, Hex(q >> 4), kRowNumberAttribute);
  put(kColumns - 1, Hex(q), kRowNumberAttribute);
}

void DrawLines(Editor& editor, TextPage& page, int pattern, int firstTrack) {
  const editor::PatternEditorState& state = editor.pattern;
  const player::Player& player = editor.player;
  const pc::Memory& memory = editor.machine.memory;
  LineContext context{editor.soundtrack.Pattern(memory, pattern), firstTrack, -1, false, -1, 0, 0};
  // The row shown as playing is the one before player.row, and the mask wraps it within the
  // pattern: row 5 marks 4, and row 0 marks the last row, 63.
  if (player.Playing() && player.currentPattern == pattern)
    context.playingRow = (player.row - 1) & kLastRow;
  int blockTrack = state.blockTrack - firstTrack;
  context.blockShown =
      state.blockPattern == pattern && blockTrack >= 0 && blockTrack < kVisibleTracks;
  // Meaningful only while blockShown is set: a block on track 3 with firstTrack 5 leaves -2 here.
  context.blockVisibleTrack = blockTrack;
  context.blockStart = state.blockStart;
  context.blockEnd = state.blockEnd;

  int cursorRow = CursorRow(state);
  int y = kFirstLineRow;
  int q = 0;
  // The cursor's row always lands on the same screen line and the pattern scrolls past it. A
  // cursor three rows short of kCursorLine gets three blank lines and then row 0; further down,
  // drawing starts kCursorLine rows above the cursor.
  if (cursorRow < kCursorLine) {
    for (int i = 0; i < kCursorLine - cursorRow; ++i) page.BlankLine(y++);
  } else {
    q = cursorRow - kCursorLine;
  }
  for (; y <= kLastLineRow && q < song::kRows; ++y, ++q) DrawLine(page, context, y, q);
  // Near the end of the pattern the rows run out before the screen lines do; blanking the rest
  // removes what an earlier draw left there.
  for (; y <= kLastLineRow; ++y) page.BlankLine(y);
}

void DrawCellCursor(Editor& editor, TextPage& page) {
  const editor::PatternEditorState& state = editor.pattern;
  int c = TrackColumnStart(VisibleTrack(state));
  // The line is fixed because DrawLines scrolls the pattern to bring the cursor's row here.
  int y = kFirstLineRow + kCursorLine;
  CellPosition position = Position(state);
  if (position == CellPosition::Note) {
    for (int i = 5; i < 8; ++i) page.ColourUnprotected(c + i, y, kCursorAttribute);
  } else {
    // The position's value serves directly as the column offset, so the values of CellPosition
    // must agree with the order in which DrawLine puts the digits.
    page.ColourUnprotected(c + int(position), y, kCursorAttribute);
  }
}

void DrawSettingsCursor(Editor& editor, TextPage& page) {
  const editor::PatternEditorState& state = editor.pattern;
  // A field number past the table is held to the last entry, so the lookup stays inside
  // kSettingsPlaces.
  int field = std::min<int>(state.settingsField, kSettingsFields - 1);
  const SettingsPlace& place = kSettingsPlaces[field];
  int c = TrackColumnStart(VisibleTrack(state));
  page.ColourUnprotected(c + place.column, place.row, kCursorAttribute);
  page.ColourUnprotected(c + place.column + 1, place.row, kCursorAttribute);
}

}  // namespace

void DrawPatternView(Editor& editor) {
  TextPage page(editor);
  const editor::PatternEditorState& state = editor.pattern;
  int pattern = state.shownPattern;
  uint8_t entry = EntryUnderStructureCursor(editor);
  // A pattern without a block (a Stop or Go-to entry, or a number a file left behind) has
  // nothing to show: the empty form.
  if (entry == song::kOrderStop || entry == song::kOrderGoTo ||
      !PatternExists(editor.soundtrack, pattern)) {
    DrawBlankForm(editor, page);
    return;
  }
  const uint8_t* name = editor.soundtrack.header.patternName(pattern);
  for (int i = 0; i < song::header::kPatternNameSize; ++i)
    page.Put(kNameColumn + i, kNameRow, name[i], kNameAttribute);

  int firstTrack = FirstTrack(state);
  DrawHeadersAndMarkers(editor, page, firstTrack);
  DrawSettings(editor, page, pattern, firstTrack);
  DrawLines(editor, page, pattern, firstTrack);
  // The cursors only recolour cells already on the page, so they must follow the settings and
  // lines, whose writes would put the plain colours back.
  if (state.showCellCursor) DrawCellCursor(editor, page);
  if (state.showSettingsCursor) DrawSettingsCursor(editor, page);

  // Redrawing the whole ruler first clears the marks of the tracks that were on view before.
  DrawTrackRuler(editor);
  for (int k = 0; k < kVisibleTracks; ++k) {
    int x = RulerColumn(firstTrack + k);
    // Keeps the low four bits, the character's colour, and replaces the background with the mark:
    // 0x17 becomes 0x07 | kRulerMark.
    page.SetAttribute(x, kRulerRow, uint8_t((page.Attribute(x, kRulerRow) & 0x0F) | kRulerMark));
  }
}

void DrawTrackRuler(Editor& editor) {
  TextPage page(editor);
  // The full width is blanked first, so that cells without a digit also get their ruler colour.
  for (int x = kRulerColumn; x < kRulerColumn + kRulerWidth; ++x)
    page.Put(x, kRulerRow, ' ', RulerAttribute(x - kRulerColumn));
  for (int t = 0; t < song::kTracks; ++t) {
    int x = RulerColumn(t);
    // Only the last digit of the track number fits: track 9 shows '9', track 10 '0' and track 11
    // '1'. RulerAttribute takes the offset within the ruler, not the screen column.
    page.Put(x, kRulerRow, uint8_t('0' + (t + 1) % 10), RulerAttribute(x - kRulerColumn));
  }
}

}  // namespace editor
