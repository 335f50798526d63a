// A text page painted by hand from the main screen's layout tables, to hold the program's screen
// against. Only the glyphs the boxes use are known to it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace editor::testing {

class ScreenReference {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 50;

  ScreenReference();

  void Fill(int x, int y, int width, int height, uint8_t character, uint8_t attribute);
  // A box as the toolkit draws it: border glyphs of `style` (0 single, 1 double), blank interior.
  void Frame(int x, int y, int innerWidth, int innerHeight, int style, uint8_t attribute);
  void Text(int x, int y, const std::string& text, uint8_t attribute);
  void Attribute(int x, int y, int count, uint8_t attribute);
  // Cells whose contents the comparison leaves open.
  void Open(int x, int y, int width, int height);

  // Rows as the driver's `screen` and `attrs` dumps write them.
  std::vector<std::string> ScreenRows() const;
  std::vector<std::string> AttributeRows() const;
  bool IsOpen(int x, int y) const { return open_[y][x]; }

 private:
  std::array<std::array<uint8_t, kColumns>, kRows> characters_{};
  std::array<std::array<uint8_t, kColumns>, kRows> attributes_{};
  std::array<std::array<bool, kColumns>, kRows> open_{};
};

// The cells of a `screen` dump row, one UTF-8 glyph each.
std::vector<std::string> Glyphs(const std::string& row);

}  // namespace editor::testing
