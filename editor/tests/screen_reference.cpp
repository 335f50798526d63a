/*
 * Builds the screen a test expects and renders it as strings in the form of the driver's dump.
 * Drawing calls write to two parallel grids, one of characters and one of attributes, and later
 * calls overwrite earlier ones, so a frame must be drawn before the text inside it. Coordinates
 * count cells from 0 and aren't checked against the grid. Marks set by Open are kept apart and
 * don't affect the rendered rows.
 */
#include "editor/tests/screen_reference.h"

#include <stdexcept>

namespace editor::testing {

namespace {

// Code page 437 glyphs of the frames, as the driver's dump writes them.
std::string Glyph(uint8_t character) {
  switch (character) {
    case 0x00:
      return " ";
    case 0xB3:
      return "\u2502";
    case 0xBA:
      return "\u2551";
    case 0xBB:
      return "\u2557";
    case 0xBC:
      return "\u255D";
    case 0xBF:
      return "\u2510";
    case 0xC0:
      return "\u2514";
    case 0xC4:
      return "\u2500";
    case 0xC8:
      return "\u255A";
    case 0xC9:
      return "\u2554";
    case 0xCD:
      return "\u2550";
    case 0xD9:
      return "\u2518";
    case 0xDA:
      return "\u250C";
    default:
      // Printable ASCII passes through; a code neither listed nor printable throws, so a new frame
      // character needs its own case.
      if (character >= 0x20 && character < 0x7F) return std::string(1, char(character));
      throw std::logic_error("the reference knows no glyph for this character");
  }
}

}  // namespace

ScreenReference::ScreenReference() {
  for (auto& row : characters_) row.fill(' ');
}

void ScreenReference::Fill(int x, int y, int width, int height, uint8_t character,
                           uint8_t attribute) {
  for (int r = y; r < y + height; ++r) {
    for (int c = x; c < x + width; ++c) {
      characters_[r][c] = character;
      attributes_[r][c] = attribute;
    }
  }
}

// The width and height are those of the inside: w = 3, h = 2 covers 5 by 4 cells. Style 0 draws
// single lines, style 1 double.
void ScreenReference::Frame(int x, int y, int w, int h, int style, uint8_t attribute) {
  static constexpr uint8_t kGlyphs[2][6] = {{0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},
                                            {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC}};
  const uint8_t* g = kGlyphs[style];
  // Blanks the inside as well, erasing what was there.
  Fill(x, y, w + 2, h + 2, ' ', attribute);
  Fill(x + 1, y, w, 1, g[1], attribute);
  Fill(x + 1, y + h + 1, w, 1, g[1], attribute);
  Fill(x, y + 1, 1, h, g[3], attribute);
  Fill(x + w + 1, y + 1, 1, h, g[3], attribute);
  Fill(x, y, 1, 1, g[0], attribute);
  Fill(x + w + 1, y, 1, 1, g[2], attribute);
  Fill(x, y + h + 1, 1, 1, g[4], attribute);
  Fill(x + w + 1, y + h + 1, 1, 1, g[5], attribute);
}

// Takes one byte per cell, so UTF-8 text beyond ASCII would spread over several cells.
void ScreenReference::Text(int x, int y, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    characters_[y][x + i] = uint8_t(text[i]);
    attributes_[y][x + i] = attribute;
  }
}

void ScreenReference::Attribute(int x, int y, int count, uint8_t attribute) {
  for (int i = 0; i < count; ++i) attributes_[y][x + i] = attribute;
}

void ScreenReference::Open(int x, int y, int width, int height) {
  for (int r = y; r < y + height; ++r)
    for (int c = x; c < x + width; ++c) open_[r][c] = true;
}

std::vector<std::string> ScreenReference::ScreenRows() const {
  std::vector<std::string> rows;
  for (const auto& row : characters_) {
    std::string text;
    for (uint8_t character : row) text += Glyph(character);
    rows.push_back(text);
  }
  return rows;
}

std::vector<std::string> ScreenReference::AttributeRows() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::vector<std::string> rows;
  for (const auto& row : attributes_) {
    std::string text;
    for (uint8_t attribute : row) {
      // High digit first, so cell x starts at string position 2 * x.
      text += kHex[attribute >> 4];
      text += kHex[attribute & 15];
    }
    rows.push_back(text);
  }
  return rows;
}

std::vector<std::string> Glyphs(const std::string& row) {
  std::vector<std::string> glyphs;
  for (size_t i = 0; i < row.size();) {
    unsigned char lead = row[i];
    // The lead byte gives the UTF-8 length: a frame glyph starts with 0xE2 and takes 3 bytes.
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    glyphs.push_back(row.substr(i, length));
    i += length;
  }
  return glyphs;
}

}  // namespace editor::testing
