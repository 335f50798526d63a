/*
 * Chooses how colours are sent, from the environment and terminfo, and maps RGB values to palette
 * entries for terminals without direct colour. The mapping finds the closest cube entry and the
 * closest grey separately, then keeps the nearer one.
 */
#include "pc/term/terminal_colours.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <cstring>

namespace pc {
namespace {

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int NearestCubeStep(int component) {
  int best = 0;
  for (int step = 1; step < 6; ++step) {
    // The strict comparison keeps the darker step on a tie: 115 is 20 from both 95 and 135 and
    // stays at step 1.
    if (std::abs(kCubeLevels[step] - component) < std::abs(kCubeLevels[best] - component)) {
      best = step;
    }
  }
  return best;
}

int SquaredDistance(int r, int g, int b, int r2, int g2, int b2) {
  return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

}  // namespace

TerminalColours TerminalColoursFor(const char* colorterm, int terminfoColours) {
  if (colorterm &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return TerminalColours::Direct;
  }
  if (terminfoColours >= (1 << 24)) return TerminalColours::Direct;
  return TerminalColours::Palette256;
}

TerminalColours DetectTerminalColours(int fd) {
  int colours = -1;
  int status = 0;
  // Only the number is asked for; terminfo's own output routines are never used.
  if (setupterm(nullptr, fd, &status) == OK) {
    colours = tigetnum(const_cast<char*>("colors"));
    // setupterm allocated this entry; it is freed once the number is read.
    del_curterm(cur_term);
  }
  return TerminalColoursFor(std::getenv("COLORTERM"), colours);
}

uint8_t NearestPaletteEntry(uint32_t rgb) {
  const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  const int cr = NearestCubeStep(r), cg = NearestCubeStep(g), cb = NearestCubeStep(b);
  const int cube = 16 + 36 * cr + 6 * cg + cb;
  const int cubeDistance =
      SquaredDistance(r, g, b, kCubeLevels[cr], kCubeLevels[cg], kCubeLevels[cb]);
  // The grey ramp: 24 steps of 10 from 8 to 238.
  const int mean = (r + g + b) / 3;
  int grey = mean < 8 ? 0 : mean > 238 ? 23 : (mean - 8 + 5) / 10;
  if (grey > 23) grey = 23;
  const int level = 8 + 10 * grey;
  const int greyDistance = SquaredDistance(r, g, b, level, level, level);
  // For 0x808080 the cube offers 135, at distance 3 * 49 = 147, while grey step 12 is exactly 128,
  // so the result is 244. A tie goes to the cube.
  return uint8_t(greyDistance < cubeDistance ? 232 + grey : cube);
}

}  // namespace pc
