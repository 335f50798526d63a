/*
 * Copies what the display shows into a snapshot and draws snapshots into frames of 0xRRGGBB
 * pixels, so drawing works without the video BIOS. A snapshot holds either text or graphics, with
 * the other buffer empty, and its mode decides which is drawn. Render sizes the frame and draws
 * everything; RenderTextRows redraws marked rows in a frame that is already the right size, and
 * otherwise falls back to Render. Where a snapshot's buffers are too short, default cells or black
 * pixels are drawn.
 */
#include "pc/render/renderer.h"

#include <algorithm>

#include "pc/fonts/fonts.h"

namespace pc {
namespace {

constexpr int kCellWidth = 8;
constexpr int kMaxTextRows = 50;

// Taking the snapshot and drawing it both go through this clamp, so they agree on the row count: 0
// counts as 1, and 60 as 50.
int TextRows(const VideoState& state) {
  return std::clamp(state.rows, 1, kMaxTextRows);
}

// 25 rows use the 8x16 set; the 8x8 set is what gives 50 rows.
int CellHeight(int rows) {
  return rows > 25 ? 8 : 16;
}

void Resize(Frame& out, int width, int height) {
  out.width = width;
  out.height = height;
  out.pixels.resize(size_t(width) * height);  // no reallocation when the size stays
}

void RenderGraphics(const DisplaySnapshot& snapshot, Frame& out) {
  Resize(out, kGraphicsWidth, kGraphicsHeight);
  uint32_t palette[256];
  // The DAC holds three bytes for each colour. A snapshot whose table is not 768 bytes long gets
  // an all-black palette.
  for (int i = 0; i < 256; ++i) {
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
      // 6-bit DAC components to 8 bits, so that 63 gives full 255.
      uint32_t v = snapshot.dac.size() == 768 ? snapshot.dac[i * 3 + c] & 0x3F : 0;
      // 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130. The first component ends up in bits 16
      // to 23.
      rgb = rgb << 8 | ((v << 2) | (v >> 4));
    }
    palette[i] = rgb;
  }
  const size_t count = size_t(kGraphicsWidth) * kGraphicsHeight;
  for (size_t i = 0; i < count; ++i) {
    out.pixels[i] = i < snapshot.graphics.size() ? palette[snapshot.graphics[i]] : 0;
  }
}

// Draws the text rows for which `drawn` says so (all without it) into a frame of the right size.
void RenderText(const DisplaySnapshot& snapshot, bool blinkOn, const std::vector<bool>* drawn,
                Frame& out) {
  const VideoState& state = snapshot.state;
  const int rows = TextRows(state);
  const int cellHeight = CellHeight(rows);
  const uint8_t* font = cellHeight == 8 ? kFont8x8.data() : kFont8x16.data();
  const int width = kTextColumns * kCellWidth;
  // A row beyond the end of a short `drawn` counts as not marked.
  auto isDrawn = [&](int row) {
    return !drawn || (size_t(row) < drawn->size() && (*drawn)[size_t(row)]);
  };

  for (int row = 0; row < rows; ++row) {
    if (!isDrawn(row)) continue;
    for (int column = 0; column < kTextColumns; ++column) {
      size_t cell = (size_t(row) * kTextColumns + column) * 2;
      // A cell is a character byte followed by its attribute; one beyond the snapshot's text is
      // drawn as a space with attribute 0x07.
      uint8_t character = cell + 1 < snapshot.text.size() ? snapshot.text[cell] : 0x20;
      uint8_t attribute = cell + 1 < snapshot.text.size() ? snapshot.text[cell + 1] : 0x07;
      // Attribute 0x9E, for example, is foreground 14 on background 1, blinking.
      uint32_t foreground = kTextPalette[attribute & 0x0F];
      // Bit 7 is blink, not bright background: the background takes bits 4-6 only.
      uint32_t background = kTextPalette[(attribute >> 4) & 0x07];
      // In the dark phase the glyph takes the background's colour, so the character vanishes while
      // its cell stays filled.
      if ((attribute & 0x80) && !blinkOn) foreground = background;
      // Glyphs lie one after another in the font, one byte for each scan line.
      const uint8_t* glyph = font + character * cellHeight;
      uint32_t* origin = out.pixels.data() + size_t(row) * cellHeight * width + column * kCellWidth;
      for (int line = 0; line < cellHeight; ++line) {
        uint8_t bits = glyph[line];
        uint32_t* pixel = origin + size_t(line) * width;
        // The highest bit of a glyph byte is the leftmost pixel.
        for (int x = 0; x < kCellWidth; ++x)
          pixel[x] = (bits & (0x80 >> x)) ? foreground : background;
      }
    }
  }

  // The cursor goes over the finished cells and shows in the same phase as blinking text. Nothing
  // erases it but a redraw of its row.
  if (!blinkOn || !state.CursorVisible()) return;
  // A cursor placed outside the visible grid is left out; its pixels would fall into another row
  // or past the frame.
  if (state.cursorRow >= rows || state.cursorColumn >= kTextColumns) return;
  if (!isDrawn(state.cursorRow)) return;
  // Cursor scan lines count in eighths of the cell, as the BIOS's cursor emulation does, so
  // the default 6..7 is an underline and 0..0x1F a full block in both fonts.
  int top = std::min<int>(state.cursorStart & 0x1F, 7) * cellHeight / 8;
  int bottom = (std::min<int>(state.cursorEnd & 0x1F, 7) + 1) * cellHeight / 8 - 1;
  size_t cell = (size_t(state.cursorRow) * kTextColumns + state.cursorColumn) * 2;
  uint8_t attribute = cell + 1 < snapshot.text.size() ? snapshot.text[cell + 1] : 0x07;
  uint32_t colour = kTextPalette[attribute & 0x0F];
  uint32_t* origin = out.pixels.data() + size_t(state.cursorRow) * cellHeight * width +
                     state.cursorColumn * kCellWidth;
  for (int line = top; line <= bottom; ++line) {
    std::fill_n(origin + size_t(line) * width, kCellWidth, colour);
  }
}

}  // namespace

// Refills `into` through assign, so a snapshot that is used again can keep its buffers' memory.
// The bytes are copied, and later changes on the display do not reach it.
void TakeSnapshot(const VideoBios& video, DisplaySnapshot& into) {
  into.state = video.State();
  const auto& dac = video.Adapter().Dac();
  into.dac.assign(dac.begin(), dac.end());
  if (into.state.mode == kGraphicsMode) {
    const uint8_t* frame = video.GraphicsFrame();
    into.graphics.assign(frame, frame + kGraphicsWidth * kGraphicsHeight);
    into.text.clear();
  } else {
    const uint8_t* page = video.TextPage();
    into.text.assign(page, page + size_t(TextRows(into.state)) * kTextColumns * 2);
    into.graphics.clear();
  }
}

DisplaySnapshot TakeSnapshot(const VideoBios& video) {
  DisplaySnapshot snapshot;
  TakeSnapshot(video, snapshot);
  return snapshot;
}

// Compares the contents and the listed state fields. The blink phase is no part of a snapshot, so
// a caller has to redraw for a change of phase even when this says true.
bool SameDisplay(const DisplaySnapshot& a, const DisplaySnapshot& b) {
  const VideoState &x = a.state, &y = b.state;
  return x.mode == y.mode && x.rows == y.rows && x.cursorStart == y.cursorStart &&
         x.cursorEnd == y.cursorEnd && x.cursorRow == y.cursorRow &&
         x.cursorColumn == y.cursorColumn && a.text == b.text && a.graphics == b.graphics &&
         a.dac == b.dac;
}

void Render(const DisplaySnapshot& snapshot, bool blinkOn, Frame& out) {
  if (snapshot.state.mode == kGraphicsMode) {
    RenderGraphics(snapshot, out);
  } else {
    const int rows = TextRows(snapshot.state);
    Resize(out, kTextColumns * kCellWidth, rows * CellHeight(rows));
    RenderText(snapshot, blinkOn, nullptr, out);
  }
}

// Unmarked rows keep the pixels `out` already has, so the caller marks each row whose look
// changed, including those the cursor left and entered. A switch between 25 and 50 rows needs
// every row marked: 25 x 16 and 50 x 8 are both 400 lines, so the size check sees no difference.
void RenderTextRows(const DisplaySnapshot& snapshot, bool blinkOn, const std::vector<bool>& rows,
                    Frame& out) {
  const int textRows = TextRows(snapshot.state);
  const int width = kTextColumns * kCellWidth, height = textRows * CellHeight(textRows);
  if (snapshot.state.mode == kGraphicsMode || out.width != width || out.height != height ||
      out.pixels.size() != size_t(width) * height) {
    Render(snapshot, blinkOn, out);  // not a frame of this screen: all of it
    return;
  }
  RenderText(snapshot, blinkOn, &rows, out);
}

}  // namespace pc
