// Direct writes into the text page at B800, as the views make them many times a second.
#pragma once

#include <cstdint>

#include "pc/memory.h"
#include "pc/video.h"

namespace editor {

inline constexpr int kScreenColumns = 80;

class ScreenCells {
 public:
  explicit ScreenCells(pc::Memory& memory) : page_(memory.At(pc::kTextSegment)) {}

  void Put(int x, int y, uint8_t character, uint8_t attribute) {
    uint8_t* cell = Cell(x, y);
    cell[0] = character;
    cell[1] = attribute;
  }
  void SetAttribute(int x, int y, uint8_t attribute) { Cell(x, y)[1] = attribute; }
  uint8_t Attribute(int x, int y) const { return page_[(y * kScreenColumns + x) * 2 + 1]; }

 protected:
  uint8_t* Cell(int x, int y) { return page_ + (y * kScreenColumns + x) * 2; }

 private:
  uint8_t* page_;
};

// A cell whose attribute has the bright-white foreground belongs to a box drawn over a view; the
// view's redraws pass around it so that the box stays whole while the music plays.
inline bool IsProtectedAttribute(uint8_t attribute) {
  return (attribute & 0x0F) == 0x0F;
}

class ProtectedCells : public ScreenCells {
 public:
  using ScreenCells::ScreenCells;

  void Put(int x, int y, uint8_t character, uint8_t attribute) {
    if (!IsProtectedAttribute(Attribute(x, y))) ScreenCells::Put(x, y, character, attribute);
  }
  void SetAttribute(int x, int y, uint8_t attribute) {
    if (!IsProtectedAttribute(Attribute(x, y))) ScreenCells::SetAttribute(x, y, attribute);
  }
};

}  // namespace editor
