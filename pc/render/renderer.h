// Turns the machine's display (text page or mode 13h frame) into RGB pixels: the one renderer
// behind the window and the PNG screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/video.h"

namespace pc {

struct Frame {
  int width = 0;   // 640 x 400 for text (80 x 25 of 8x16, 80 x 50 of 8x8), 320 x 200 for 13h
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

// blinkOn: the phase of blinking cells and the cursor (both blink at the VGA's rate).
void Render(const DisplaySnapshot& snapshot, bool blinkOn, Frame& out);

// Writes the frame as a PNG file; false with `error` set when the file cannot be written.
bool WritePng(const Frame& frame, const std::string& path, std::string& error);

}  // namespace pc
