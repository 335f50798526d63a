// Cells, frames, coloured text and the BIOS services the dialogs need.
#include "ui/toolkit.h"

namespace ui {
namespace {

struct FrameGlyphs {
  uint8_t topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};

constexpr FrameGlyphs kFrameStyles[4] = {
    {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},  // single line
    {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC},  // double line
    {0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD},  // double sides, single top and bottom
    {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE},  // single sides, double top and bottom
};

// The standard read (INT 16h AH=00h) knows only the keys of the old 84-key keyboard: the grey
// keys lose their 0xE0 marker and the keys only the enhanced read reports are dropped.
bool ToStandardKey(pc::BiosKey& key) {
  if (key.scan == 0xE0 && key.character != 0) {
    key.scan = key.character == '/' ? 0x35 : 0x1C;  // keypad slash, keypad (Ctrl+)Enter
  } else if (key.character == 0xE0) {
    key.character = 0;
  }
  return !(key.character == 0 && key.scan >= 0x85);  // F11, F12, Ctrl/Alt with grey keys
}

}  // namespace

UiToolkit::UiToolkit(ToolkitParts parts, ToolkitVariant variant)
    : memory_(parts.memory),
      video_(parts.video),
      waits_(parts.waits),
      variant_(variant),
      guard_(*this, parts.dos) {
  ClearFields();
}

void UiToolkit::PutCell(uint16_t offset, uint8_t character, uint8_t attribute) {
  memory_.Write8(pc::Linear(pc::kTextSegment, offset), character);
  memory_.Write8(pc::Linear(pc::kTextSegment, uint16_t(offset + 1)), attribute);
}

void UiToolkit::PutAttribute(uint16_t offset, uint8_t attribute) {
  memory_.Write8(pc::Linear(pc::kTextSegment, uint16_t(offset + 1)), attribute);
}

uint8_t UiToolkit::CharacterAt(uint16_t offset) const {
  return memory_.Read8(pc::Linear(pc::kTextSegment, offset));
}

uint8_t UiToolkit::AttributeAt(uint16_t offset) const {
  return memory_.Read8(pc::Linear(pc::kTextSegment, uint16_t(offset + 1)));
}

void UiToolkit::DrawFrame(int x, int y, int w, int h, int frameStyle, uint8_t attribute,
                          Shadow shadow) {
  const FrameGlyphs& g = kFrameStyles[frameStyle & 3];
  auto row = [&](int r, uint8_t left, uint8_t fill, uint8_t right) {
    PutCell(CellOffset(x, r), left, attribute);
    for (int i = 1; i <= w; ++i) PutCell(CellOffset(x + i, r), fill, attribute);
    PutCell(CellOffset(x + w + 1, r), right, attribute);
  };
  row(y, g.topLeft, g.horizontal, g.topRight);
  for (int r = y + 1; r <= y + h; ++r) row(r, g.vertical, ' ', g.vertical);
  row(y + h + 1, g.bottomLeft, g.horizontal, g.bottomRight);

  // The shadow only dims: the characters beneath stay visible.
  if (variant_ == ToolkitVariant::Setup && shadow != Shadow::None) {
    for (int r = y + 1; r <= y + h + 1; ++r)
      PutAttribute(CellOffset(x + w + 2, r), kShadowAttribute);
    for (int c = x + 1; c <= x + w + 2; ++c)
      PutAttribute(CellOffset(c, y + h + 2), kShadowAttribute);
  }
  printOrigin_ = CellOffset(x + 1, y + 1);
}

void UiToolkit::PrintText(const char* text, uint8_t attribute) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  uint16_t at = printOrigin_;
  for (; *p != 0; ++p) {
    if (*p == '~') {
      // Any byte may follow the escape, 0 included: it is an attribute, not the end.
      attribute = *++p;
    } else if (*p == '\r') {
      printOrigin_ = uint16_t(printOrigin_ + kRowBytes);
      at = printOrigin_;
    } else {
      PutCell(at, *p, attribute);
      at = uint16_t(at + 2);
    }
  }
}

void UiToolkit::HideCursor() {
  video_.SetCursorShape(0x20, 0x1F);
}

void UiToolkit::ShowBlockCursor() {
  video_.SetCursorShape(0x00, 0x1F);
}

void UiToolkit::SetCursorPos(int row, int column) {
  video_.SetCursorPosition(uint8_t(row), uint8_t(column));
}

pc::BiosKey UiToolkit::ReadKey() {
  for (;;) {
    pc::BiosKey key = waits_.ReadKey();
    if (variant_ == ToolkitVariant::Editor || ToStandardKey(key)) return key;
  }
}

void UiToolkit::WaitRetrace() {
  waits_.WaitRetrace();
}

}  // namespace ui
