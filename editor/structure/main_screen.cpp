/*
 * Paints the main screen in three layers. DrawMainFrames lays down the boxes with blanks in their
 * labels, and must run first because those labels would wipe out the values. DrawSongInfo then
 * fills the blanks at fixed screen positions, and DrawStructureView paints eight order entries
 * from the song, the player's position and the cursor state. A label and the coordinates that fill
 * it therefore have to be changed together.
 */
#include "editor/structure/main_screen.h"

#include "editor/dialogs/effect_names.h"
#include "editor/editor.h"
#include "editor/screen_cells.h"
#include "pc/dos_api/dos_calls.h"
#include "song/cell_encoding.h"

namespace editor {

namespace {

constexpr int kSingleFrame = 0;
constexpr int kDoubleFrame = 1;

// The structure view's columns and lines.
constexpr int kStructureFirstRow = 6;
constexpr int kStructureLines = 8;
constexpr int kEntryColumn = 4;
constexpr int kNameColumn = 7;
constexpr int kNameWidth = 16;
constexpr int kSignColumn = 24;
// The '#' of "Go to #" is its seventh character and lands in column 7 + 6 = 13, so the target's
// digits start right behind it.
constexpr int kGoToTargetColumn = 14;

constexpr uint8_t kEntryNumberColour = 0x08;
constexpr uint8_t kNameColour = 0x07;
constexpr uint8_t kEndColour = 0x04;
constexpr uint8_t kTransposeColour = 0x05;
// Or-ed into a colour, this changes only the background: 0x07 becomes 0x17.
constexpr uint8_t kPlayingHighlight = 0x10;
constexpr uint8_t kStructureCursor = 0x4E;

using song::kHexDigits;

// The fixed texts of the boxes. "~" and one byte set the attribute of what follows.
constexpr const char kChannelPanelLabel[] =
    "\r\r                              C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF CG\r\r"
    "                            ~\x7FV~\x70                                                \r"
    "                            ~\x7FP~\x70                                                \r"
    "                            ~\x7FR~\x70                                                \r"
    "                            ~\x7F"
    "C~\x70                                                \r";
constexpr const char kStructureLabel[] = " ## MusicParts       Tr";
constexpr const char kTitleLabel[] =
    " MusicTitle:                                 \r"
    " Composer  :                                 \r"
    " Date      :     .  .                        ";
constexpr const char kMeterLabel[] =
    " 3 \xC4    \xC4    \xC4    \xC4    \xC4    \xC4    \xC4    \xC4    \xC4 3\r"
    " 2 \xC4    \xC4    \xC4    \xC4    \xC4    \xC4    \xC4    \xC4    \xC4 2\r"
    " 1 \xC4    \xC4    \xC4    \xC4    \xC4    \xC4    \xC4    \xC4    \xC4 1\r"
    " 0 \xC4    \xC4    \xC4    \xC4    \xC4    \xC4    \xC4    \xC4    \xC4 0\r";
constexpr const char kInfoLabel[] =
    " Filename    ~\x0F\"        \"    k\r"
    "\r"
    "~\x0E Reverb type ~\x0F                \r"
    "~\x0E Chorus type ~\x0F                \r"
    "~\x0E Free memory    k";

// The largest block DOS could still give, asked for directly: the request for 65535 paragraphs
// fails and reports it.
uint32_t FreeKilobytes(Editor& editor) {
  pc::DosResult result = pc::dos::Allocate(editor.machine.dos, 0xFFFF);
  // A paragraph is 16 bytes, so 64 of them make a kilobyte: a reported 20480 paragraphs give 320.
  return result.carry ? result.bx / 64u : 0xFFFFu / 64u;
}

// Writes exactly `count` cells and does not stop at a zero byte, so the text must hold that many
// bytes.
void PutText(ScreenCells& cells, int x, int y, const uint8_t* text, int count, uint8_t attribute) {
  for (int i = 0; i < count; ++i) cells.Put(x + i, y, text[i], attribute);
}

}  // namespace

void DrawMainFrames(Editor& editor) {
  ui::UiToolkit& ui = editor.toolkit;
  // The outer box comes first because the structure and title boxes lie inside it. PrintText is
  // given no position, so each label directly follows the frame it belongs to.
  ui.DrawFrame(0, 1, 78, 15, kDoubleFrame, 0x70);
  ui.PrintText(kChannelPanelLabel, 0x70);
  ui.DrawFrame(2, 3, 24, 11, kSingleFrame, 0x07);
  ui.PrintText(kStructureLabel, 0x02);
  ui.DrawFrame(29, 11, 47, 3, kSingleFrame, 0x07);
  ui.PrintText(kTitleLabel, 0x08);
  ui.DrawFrame(32, 43, 46, 5, kSingleFrame, 0x07);
  ui.PrintText(kMeterLabel, 0x08);
  ui.DrawFrame(0, 43, 30, 5, kSingleFrame, 0x07);
  ui.PrintText(kInfoLabel, 0x0E);
}

void DrawSongInfo(Editor& editor) {
  ui::UiToolkit& ui = editor.toolkit;
  const song::SongHeader& header = editor.soundtrack.header;
  ScreenCells cells(editor.machine.memory);

  std::string_view base = editor.soundtrack.fileName.Base();
  PutText(cells, 15, 44, reinterpret_cast<const uint8_t*>(base.data()), int(base.size()), 0x0F);
  // The size is worked out from the pattern count, not read from disk: 12 kilobytes plus 6 for
  // each pattern. Ten patterns show 72, and the full 64 show 396, which still fits the three
  // digits before the label's "k".
  ui.FormatNumber(12 + 6 * uint32_t(header.patternCount()), 0, 3, false, 0x0F,
                  ui::CellOffset(25, 44));
  PutText(cells, 14, 46, ReverbTypeName(header.reverbType()), kEffectNameWidth, 0x0F);
  PutText(cells, 14, 47, ChorusTypeName(header.chorusType()), kEffectNameWidth, 0x0F);
  PutText(cells, 43, 12, header.title(), song::header::kTitleSize, 0x08);
  PutText(cells, 43, 13, header.composer(), song::header::kComposerSize, 0x08);
  // Year, month and day leave columns 47 and 50 alone, where the label has put the dots.
  ui.FormatNumber(header.year(), 0, 4, false, 0x08, ui::CellOffset(43, 14));
  ui.FormatNumber(header.month(), 0, 2, false, 0x08, ui::CellOffset(48, 14));
  ui.FormatNumber(header.day(), 0, 2, false, 0x08, ui::CellOffset(51, 14));
  ui.FormatNumber(FreeKilobytes(editor), 0, 3, false, 0x0E, ui::CellOffset(14, 48));
}

void DrawStructureView(Editor& editor) {
  const song::SongHeader& header = editor.soundtrack.header;
  const editor::StructureEditorState& structure = editor.structure;
  // A dialog may cover these lines when the timer interrupt redraws them, hence the protected
  // cells here and not the plain ones DrawSongInfo uses.
  ProtectedCells cells(editor.machine.memory);
  bool playing = editor.player.Playing();
  // Read once, so that all eight lines are compared with the same position even if the player
  // moves on meanwhile.
  uint16_t playingEntry = editor.player.orderPos;

  // Stays 0xFF down to the first Stop or Go To and is 0 after it. Attribute 0 is black on black,
  // so the entries behind the end are still written but cannot be seen.
  uint8_t mask = 0xFF;
  for (int line = 0; line < kStructureLines; ++line) {
    int y = kStructureFirstRow + line;
    int entry = structure.orderTop + line;
    uint8_t highlight = playing && entry == playingEntry ? kPlayingHighlight : 0;
    // The mask is captured by reference, so clearing it in the middle of a line takes effect from
    // the next cell on.
    auto colour = [&](uint8_t base) { return uint8_t((base | highlight) & mask); };

    cells.Put(kEntryColumn, y, kHexDigits[entry >> 4], colour(kEntryNumberColour));
    cells.Put(kEntryColumn + 1, y, kHexDigits[entry & 15], colour(kEntryNumberColour));
    cells.Put(kEntryColumn + 2, y, ' ', colour(0));

    uint8_t value = header.orderEntry(entry);
    uint8_t transpose = header.orderTranspose(entry);
    if (value == song::kOrderStop || value == song::kOrderGoTo) {
      // Both texts are padded to kNameWidth characters, which the loop reads in full and which
      // wipe out a longer name shown before.
      const char* text = value == song::kOrderStop ? "Stop!           " : "Go to #         ";
      for (int i = 0; i < kNameWidth; ++i)
        cells.Put(kNameColumn + i, y, uint8_t(text[i]), colour(kEndColour));
      if (value == song::kOrderGoTo) {
        // A Go To keeps its target entry in the transpose byte: 0x25 is shown as "Go to #25".
        cells.Put(kGoToTargetColumn, y, kHexDigits[(transpose >> 4) & 15], colour(kEndColour));
        cells.Put(kGoToTargetColumn + 1, y, kHexDigits[transpose & 15], colour(kEndColour));
      }
      // Cleared after the text and the target but before the sign cells, so the transpose of the
      // end line itself is hidden too.
      mask = 0;
    } else {
      // An entry beyond the 64 patterns (only a damaged file holds one) has no name to show.
      const uint8_t* name = value < song::kPatterns ? header.patternName(value) : nullptr;
      for (int i = 0; i < kNameWidth; ++i)
        cells.Put(kNameColumn + i, y, name ? name[i] : ' ', colour(kNameColour));
    }
    cells.Put(kNameColumn + kNameWidth, y, ' ', colour(0));
    // The transpose is a sign bit and a magnitude, not two's complement: 0x8C shows as "-0C" and
    // 0x0C as "+0C". The & 7 below keeps the sign bit out of the first digit.
    cells.Put(kSignColumn, y, (transpose & 0x80) ? '-' : '+', colour(kTransposeColour));
    cells.Put(kSignColumn + 1, y, kHexDigits[(transpose >> 4) & 7], colour(kTransposeColour));
    cells.Put(kSignColumn + 2, y, kHexDigits[transpose & 15], colour(kTransposeColour));
  }

  if (structure.showStructureCursor) {
    int y = kStructureFirstRow + structure.orderRow;
    int from = structure.orderColumn == 0 ? kNameColumn : kSignColumn;
    int count = structure.orderColumn == 0 ? kNameWidth : 3;
    // Only attributes change, so the text stays. This has to follow the lines, whose Put calls set
    // the attributes anew.
    for (int x = from; x < from + count; ++x) cells.SetAttribute(x, y, kStructureCursor);
  }
}

}  // namespace editor
