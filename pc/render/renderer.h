// Turns the machine's display (text page or mode 13h frame) into RGB pixels: the one renderer
// behind the window and the PNG screenshots.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/video.h"

namespace pc {

struct Frame {
  int width = 0;  // 640 x 400 for text (80 x 25 of 8x16, 80 x 50 of 8x8), 320 x 200 for 13h
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
};

// What the renderer needs of the display, copied under the machine lock so that drawing can
// happen outside it.
struct DisplaySnapshot {
  VideoState state;
  std::vector<uint8_t> text;      // 80 x rows cells, character then attribute
  std::vector<uint8_t> graphics;  // 64000 palette indexes (mode 13h only)
  std::vector<uint8_t> dac;       // 768 components 0..63
};

DisplaySnapshot TakeSnapshot(const VideoBios& video);
// Whether two snapshots show the same picture (a front-end skips drawing an unchanged one).
bool SameDisplay(const DisplaySnapshot& a, const DisplaySnapshot& b);
// The same into an existing snapshot, reusing its buffers (a front-end copying every frame).
void TakeSnapshot(const VideoBios& video, DisplaySnapshot& into);

// The 16 text colours of the VGA, 0x00RRGGBB, by attribute nibble.
inline constexpr std::array<uint32_t, 16> kTextPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The VGA blinks characters and the cursor every 16 frames of its 70 Hz refresh: about 1.875
// cycles a second. The phase at `ms` milliseconds of any monotonic clock.
inline bool BlinkPhaseAt(uint64_t ms) {
  return (ms * 70 / 1000 / 16) % 2 == 0;
}

// blinkOn: the phase of blinking cells and the cursor (both blink at the VGA's rate).
void Render(const DisplaySnapshot& snapshot, bool blinkOn, Frame& out);

// Draws again only the text rows flagged in `rows` (one flag a row) of a frame Render made of an
// earlier snapshot with the same mode and number of rows; the other rows keep their pixels. For
// a front-end that keeps its last frame and knows which rows changed. Anything else in `out`
// is drawn whole.
void RenderTextRows(const DisplaySnapshot& snapshot, bool blinkOn, const std::vector<bool>& rows,
                    Frame& out);

// The frame as the bytes of a PNG file (8-bit RGB).
std::vector<uint8_t> EncodePng(const Frame& frame);

// Writes the frame as a PNG file; false with `error` set when the file cannot be written.
bool WritePng(const Frame& frame, const std::string& path, std::string& error);

}  // namespace pc
