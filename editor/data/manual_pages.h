// The manual's pages as the author writes them: lines of text with colour marks. The manual
// block (editor/manual_block.h) sets them in the viewer's layout.
#pragma once

#include <cstdint>
#include <span>

namespace editor::data {

// How a line is set. Every line is followed by one empty line, a title by two.
enum class ManualLineKind : uint8_t {
  Title,    // bright white, centred
  Centred,  // yellow, centred
  Heading,  // bright white
  Body,     // yellow
};

// In a line's text "^" and a letter switch the colour, "^." back to the line's own:
// y yellow, w bright white, g light green, r light red, l light grey, d dark grey, n green,
// c cyan, b light cyan.
struct ManualLine {
  ManualLineKind kind;
  const char* text;
};

struct ManualPage {
  std::span<const ManualLine> lines;
};

inline constexpr int kManualPageCount = 11;
// The viewer's interior: 64 columns, 40 rows.
inline constexpr int kManualColumns = 64;
inline constexpr int kManualRows = 40;

// Lines that are not centred begin this many blanks from the frame.
inline constexpr int kManualMargin = 2;

inline constexpr uint8_t kManualBody = 0x0E;
inline constexpr uint8_t kManualHeading = 0x0F;

struct ColourMark {
  char letter;
  uint8_t attribute;
};

// Yellow body text, bright white headings, and the highlights.
inline constexpr ColourMark kColourMarks[] = {
    {'y', 0x0E}, {'w', 0x0F}, {'g', 0x0A}, {'r', 0x0C}, {'l', 0x07},
    {'d', 0x08}, {'n', 0x02}, {'c', 0x03}, {'b', 0x0B},
};

// The attribute of a colour mark's letter, or -1 for a letter that is none.
constexpr int MarkAttribute(char letter) {
  for (const ColourMark& mark : kColourMarks) {
    if (mark.letter == letter) return mark.attribute;
  }
  return -1;
}

constexpr uint8_t LineAttribute(ManualLineKind kind) {
  return kind == ManualLineKind::Title || kind == ManualLineKind::Heading ? kManualHeading
                                                                          : kManualBody;
}

constexpr bool LineCentred(ManualLineKind kind) {
  return kind == ManualLineKind::Title || kind == ManualLineKind::Centred;
}

// Characters a line shows, or -1 when it holds a broken mark or a byte the viewer's text cannot
// carry (the escape "~", a carriage return, a zero).
constexpr int VisibleWidth(const char* text) {
  int width = 0;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '^') {
      ++p;
      if (*p != '.' && MarkAttribute(*p) < 0) return -1;
    } else if (*p == '~' || *p == '\r') {
      return -1;
    } else {
      ++width;
    }
  }
  return width;
}

// Rows of the interior a page takes: the invisible first line, the page number and two empty
// lines, then each line with its empty lines, the last line's left off.
constexpr int PageRows(std::span<const ManualLine> lines) {
  int rows = 4;
  int after = 0;
  for (const ManualLine& line : lines) {
    rows += after + 1;
    after = line.kind == ManualLineKind::Title ? 2 : 1;
  }
  return rows;
}

constexpr bool PageFits(std::span<const ManualLine> lines) {
  for (const ManualLine& line : lines) {
    int width = VisibleWidth(line.text);
    if (width < 0) return false;
    if (!LineCentred(line.kind)) width += kManualMargin;
    if (width > kManualColumns) return false;
  }
  return !lines.empty() && PageRows(lines) <= kManualRows;
}

// The eleven pages, in order.
std::span<const ManualPage> ManualPages();

}  // namespace editor::data
