#include "pc/term/cell_painter.h"

#include <charconv>

#include "pc/video.h"

namespace pc {
namespace {

void AppendNumber(int value, std::string& out) {
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | code >> 6);
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xE0 | code >> 12);
    out += char(0x80 | (code >> 6 & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// A cell nothing painted matches.
constexpr TerminalCell kUnknownCell{U'\uFFFF', 0xFFFFFFFF, 0xFFFFFFFF};

}  // namespace

TerminalCursor CursorOf(const VideoState& state) {
  TerminalCursor cursor;
  cursor.visible = state.mode == kTextMode && state.CursorVisible() &&
                   state.cursorRow < state.rows && state.cursorColumn < kTextColumns;
  if (!cursor.visible) return cursor;
  cursor.row = state.cursorRow;
  cursor.column = state.cursorColumn;
  // The BIOS underline covers the cell's last scan lines; a shape from the top half down is a
  // block.
  const int lines = state.rows == 50 ? 8 : 16;
  cursor.block = (state.cursorStart & 0x1F) < lines / 2;
  return cursor;
}

void CellPainter::Forget() {
  valid_ = false;
  penKnown_ = false;
  positionKnown_ = false;
  cursorKnown_ = false;
}

void CellPainter::MoveTo(int row, int column, std::string& out) {
  if (positionKnown_ && atRow_ == row && atColumn_ == column) return;
  out += "\x1b[";
  AppendNumber(row + 1, out);
  out += ';';
  AppendNumber(column + 1, out);
  out += 'H';
  positionKnown_ = true;
  atRow_ = row;
  atColumn_ = column;
}

void CellPainter::AppendColour(bool foreground, uint32_t rgb, std::string& out) const {
  out += foreground ? "38;" : "48;";
  if (colours_ == TerminalColours::Palette256) {
    out += "5;";
    AppendNumber(NearestPaletteEntry(rgb), out);
    return;
  }
  out += "2;";
  AppendNumber(int(rgb >> 16 & 0xFF), out);
  out += ';';
  AppendNumber(int(rgb >> 8 & 0xFF), out);
  out += ';';
  AppendNumber(int(rgb & 0xFF), out);
}

void CellPainter::SetPen(const TerminalCell& cell, std::string& out) {
  const bool foreground = !penKnown_ || cell.foreground != penForeground_;
  const bool background = !penKnown_ || cell.background != penBackground_;
  if (!foreground && !background) return;
  out += "\x1b[";
  if (foreground) AppendColour(true, cell.foreground, out);
  if (foreground && background) out += ';';
  if (background) AppendColour(false, cell.background, out);
  out += 'm';
  penKnown_ = true;
  penForeground_ = cell.foreground;
  penBackground_ = cell.background;
}

void CellPainter::Paint(const std::vector<TerminalCell>& cells, int rows,
                        const TerminalCursor& cursor, std::string& out) {
  if (!valid_ || rows != shownRows_ || shown_.size() != cells.size()) {
    // The pen is reset first, so that the cleared screen is the terminal's own background.
    out += "\x1b[0m\x1b[2J";
    shown_.assign(cells.size(), kUnknownCell);
    shownRows_ = rows;
    valid_ = true;
    penKnown_ = false;
    positionKnown_ = false;
  }
  bool drew = false;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const size_t i = size_t(row) * kTextColumns + column;
      if (i >= cells.size() || cells[i] == shown_[i]) continue;
      MoveTo(row, column, out);
      SetPen(cells[i], out);
      AppendUtf8(cells[i].glyph, out);
      shown_[i] = cells[i];
      drew = true;
      // Autowrap is off: after the last column the terminal's cursor stays where it was, in a
      // state terminals disagree about, so the next cell is placed afresh.
      if (column + 1 < kTextColumns) {
        ++atColumn_;
      } else {
        positionKnown_ = false;
      }
    }
  }
  if (!cursor.visible) {
    if (!cursorKnown_ || shownCursor_.visible) out += "\x1b[?25l";
  } else {
    if (drew || !cursorKnown_ || cursor.row != shownCursor_.row ||
        cursor.column != shownCursor_.column) {
      MoveTo(cursor.row, cursor.column, out);
    }
    // DECSCUSR: 1 a blinking block, 3 a blinking underline, as the VGA's cursor blinks.
    if (!cursorKnown_ || !shownCursor_.visible || cursor.block != shownCursor_.block) {
      out += cursor.block ? "\x1b[1 q" : "\x1b[3 q";
    }
    if (!cursorKnown_ || !shownCursor_.visible) out += "\x1b[?25h";
  }
  shownCursor_ = cursor;
  cursorKnown_ = true;
}

}  // namespace pc
