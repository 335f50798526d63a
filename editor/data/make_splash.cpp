// Draws the editor's splash picture at build time: the program's name in large golden lettering
// over a night-blue gradient, with a stave of notes running beneath it. Writes a C++ source that
// holds the picture as the editor shows it: a 768-byte VGA palette (6-bit components) followed by
// 64000 pixels, 320 per row, top row first.
//
// Usage: make_splash FONT.psf OUTPUT.cpp   (FONT: a PSF1 8x16 font, code page 437 order)

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Palette regions.
constexpr int kSkyFirst = 0, kSkyCount = 64;      // background gradient, top to bottom
constexpr int kGoldFirst = 64, kGoldCount = 48;   // lettering, dark to bright
constexpr int kShadow = 120;                      // lettering shadow
constexpr int kInkFirst = 128, kInkCount = 32;    // stave and notes, faint to bright
constexpr int kStarFirst = 160, kStarCount = 16;  // stars
constexpr int kSubtitle = 180;

struct Rgb {
  double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

class Picture {
 public:
  Picture() : pixels_(kWidth * kHeight, 0) {}

  void SetPalette(int index, Rgb colour) {
    auto component = [](double v) { return uint8_t(std::clamp(int(std::lround(v * 63)), 0, 63)); };
    palette_[index * 3] = component(colour.r);
    palette_[index * 3 + 1] = component(colour.g);
    palette_[index * 3 + 2] = component(colour.b);
  }
  void Plot(int x, int y, int index) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[y * kWidth + x] = uint8_t(index);
  }
  int At(int x, int y) const { return pixels_[y * kWidth + x]; }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(palette_.begin(), palette_.end());
    out.insert(out.end(), pixels_.begin(), pixels_.end());
    return out;
  }

 private:
  std::array<uint8_t, 768> palette_{};
  std::vector<uint8_t> pixels_;
};

std::vector<uint8_t> ReadFont(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (bytes.size() < 4 + 256 * 16 || bytes[0] != 0x36 || bytes[1] != 0x04 || bytes[3] != 16) {
    std::fprintf(stderr, "make_splash: %s is not an 8x16 PSF1 font\n", path);
    std::exit(1);
  }
  return std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 4 + 256 * 16);
}

bool GlyphPixel(const std::vector<uint8_t>& font, unsigned char c, int gx, int gy) {
  if (gx < 0 || gx > 7 || gy < 0 || gy > 15) return false;
  return (font[c * 16 + gy] >> (7 - gx)) & 1;
}

// Coverage of a glyph sampled with 4x4 supersampling at a scale, for smooth large letters.
double Coverage(const std::vector<uint8_t>& font, unsigned char c, double u, double v,
                double step) {
  int hits = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      double gu = u + (sx + 0.5) * step / 4;
      double gv = v + (sy + 0.5) * step / 4;
      if (GlyphPixel(font, c, int(std::floor(gu)), int(std::floor(gv)))) ++hits;
    }
  }
  return hits / 16.0;
}

void DrawSky(Picture& picture) {
  const Rgb top{0.02, 0.02, 0.12}, middle{0.10, 0.05, 0.30}, bottom{0.30, 0.08, 0.32};
  for (int i = 0; i < kSkyCount; ++i) {
    double t = double(i) / (kSkyCount - 1);
    picture.SetPalette(kSkyFirst + i,
                       t < 0.6 ? Mix(top, middle, t / 0.6) : Mix(middle, bottom, (t - 0.6) / 0.4));
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Ordered dithering between neighbouring gradient steps keeps the bands invisible.
      static const int kBayer[4][4] = {
          {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
      double level = double(y) / (kHeight - 1) * (kSkyCount - 1);
      int base = int(level);
      double fraction = level - base;
      int index = base + (fraction * 16 > kBayer[y & 3][x & 3] ? 1 : 0);
      picture.Plot(x, y, kSkyFirst + std::min(index, kSkyCount - 1));
    }
  }
  for (int i = 0; i < kStarCount; ++i) {
    double t = double(i) / (kStarCount - 1);
    picture.SetPalette(kStarFirst + i, Mix({0.3, 0.3, 0.5}, {1.0, 1.0, 0.9}, t));
  }
  uint32_t state = 0x2468ACE1;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (int i = 0; i < 90; ++i) {
    int x = int(next() % kWidth), y = int(next() % 110);
    picture.Plot(x, y, kStarFirst + int(next() % kStarCount));
  }
}

void DrawTitle(Picture& picture, const std::vector<uint8_t>& font) {
  for (int i = 0; i < kGoldCount; ++i) {
    double t = double(i) / (kGoldCount - 1);
    Rgb colour = t < 0.5 ? Mix({0.35, 0.15, 0.02}, {0.95, 0.65, 0.10}, t * 2)
                         : Mix({0.95, 0.65, 0.10}, {1.0, 0.97, 0.75}, (t - 0.5) * 2);
    picture.SetPalette(kGoldFirst + i, colour);
  }
  picture.SetPalette(kShadow, {0.01, 0.0, 0.05});

  const std::string title = "Notewright";
  const double scale = 3.75;  // 8x16 glyphs become 30x60
  const int letterWidth = int(8 * scale) - 1;
  const int left = (kWidth - letterWidth * int(title.size())) / 2;
  const int top = 28;
  const int height = int(16 * scale);
  for (int pass = 0; pass < 2; ++pass) {  // shadow first, then the lettering on top of it
    int offset = pass == 0 ? 3 : 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < letterWidth * int(title.size()); ++x) {
        int letter = x / letterWidth;
        double u = (x - letter * letterWidth) / scale;
        double v = y / scale;
        double cover = Coverage(font, static_cast<unsigned char>(title[letter]), u, v, 1 / scale);
        if (cover < 0.5) continue;
        int px = left + x + offset, py = top + y + offset;
        if (pass == 0) {
          picture.Plot(px, py, kShadow);
        } else {
          // Bright along the top edge of each stroke, deepening towards the bottom: metal.
          double shade = 1.0 - double(y) / height;
          shade = 0.25 + 0.75 * shade;
          if (y % 10 < 2) shade = std::min(1.0, shade + 0.15);
          picture.Plot(px, py, kGoldFirst + int(shade * (kGoldCount - 1)));
        }
      }
    }
  }
}

void FillEllipse(Picture& picture, double cx, double cy, double rx, double ry, double tilt,
                 int index) {
  for (int y = int(cy - ry - 3); y <= int(cy + ry + 3); ++y) {
    for (int x = int(cx - rx - 3); x <= int(cx + rx + 3); ++x) {
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      double u = dx * std::cos(tilt) + dy * std::sin(tilt);
      double v = -dx * std::sin(tilt) + dy * std::cos(tilt);
      if ((u * u) / (rx * rx) + (v * v) / (ry * ry) <= 1.0) picture.Plot(x, y, index);
    }
  }
}

void DrawStave(Picture& picture) {
  for (int i = 0; i < kInkCount; ++i) {
    double t = double(i) / (kInkCount - 1);
    picture.SetPalette(kInkFirst + i, Mix({0.25, 0.20, 0.45}, {0.95, 0.92, 1.0}, t));
  }
  const int staveTop = 128, gap = 6;
  // The stave fades in from the left and out to the right.
  for (int line = 0; line < 5; ++line) {
    int y = staveTop + line * gap;
    for (int x = 16; x < kWidth - 16; ++x) {
      double edge = std::min(x - 16, kWidth - 16 - x) / 40.0;
      picture.Plot(x, y, kInkFirst + int(std::min(1.0, edge) * 18));
    }
  }
  // A treble clef-like swirl at the start: a spiral and a vertical stroke.
  for (double a = 0; a < 4.2 * M_PI; a += 0.01) {
    double r = 2 + a * 1.2;
    int x = int(38 + r * std::cos(a)), y = int(staveTop + 3 * gap - 2 + r * std::sin(a) * 1.1);
    picture.Plot(x, y, kInkFirst + 28);
    picture.Plot(x + 1, y, kInkFirst + 28);
  }
  for (int y = staveTop - 10; y < staveTop + 5 * gap + 6; ++y) picture.Plot(41, y, kInkFirst + 30);

  // A rising and falling phrase of eighth notes in beamed pairs.
  const int steps[] = {4, 3, 2, 3, 1, 0, 1, 2, 3, 5, 4, 6, 5, 4, 3, 2};
  const int count = int(std::size(steps));
  for (int i = 0; i < count; ++i) {
    double x = 64 + i * 15;
    double y = staveTop + 4 * gap - steps[i] * gap / 2.0;
    int ink = kInkFirst + 31;
    FillEllipse(picture, x, y, 4.2, 2.8, -0.35, ink);
    int stemX = int(x + 3.5);
    int stemTop = int(y - 20);
    for (int sy = stemTop; sy < int(y); ++sy) picture.Plot(stemX, sy, ink);
    if (i % 2 == 1) {  // the beam joins this stem with the previous one
      double x0 = 64 + (i - 1) * 15 + 3.5, y0 = staveTop + 4 * gap - steps[i - 1] * gap / 2.0 - 20;
      for (int bx = int(x0); bx <= stemX; ++bx) {
        double t = (bx - x0) / (stemX - x0);
        int by = int(y0 + (stemTop - y0) * t);
        for (int w = 0; w < 3; ++w) picture.Plot(bx, by + w, ink);
      }
    }
    // Ledger lines for notes below the stave.
    if (steps[i] < 0) {
      for (int lx = int(x - 7); lx <= int(x + 7); ++lx) picture.Plot(lx, staveTop + 5 * gap, ink);
    }
  }
}

void DrawSubtitle(Picture& picture, const std::vector<uint8_t>& font) {
  picture.SetPalette(kSubtitle, {0.80, 0.78, 0.95});
  const std::string text = "a MIDI tracker for the keyboard";
  int left = (kWidth - 8 * int(text.size())) / 2;
  int top = 174;
  for (size_t i = 0; i < text.size(); ++i) {
    for (int gy = 0; gy < 16; ++gy) {
      for (int gx = 0; gx < 8; ++gx) {
        if (GlyphPixel(font, static_cast<unsigned char>(text[i]), gx, gy)) {
          picture.Plot(left + int(i) * 8 + gx, top + gy, kSubtitle);
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_splash FONT.psf OUTPUT.cpp\n");
    return 2;
  }
  std::vector<uint8_t> font = ReadFont(argv[1]);
  Picture picture;
  DrawSky(picture);
  DrawTitle(picture, font);
  DrawStave(picture);
  DrawSubtitle(picture, font);
  std::vector<uint8_t> bytes = picture.Bytes();

  std::FILE* out = std::fopen(argv[2], "w");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  std::fprintf(out, "// Generated by make_splash at build time. Do not edit.\n");
  std::fprintf(out, "#include \"editor/session/splash_picture.h\"\n\nnamespace editor {\n\n");
  std::fprintf(out, "const std::array<uint8_t, kSplashBytes> kSplashPicture = {\n");
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::fprintf(out, "%u,%s", bytes[i], (i % 24 == 23) ? "\n" : "");
  }
  std::fprintf(out, "};\n\n}  // namespace editor\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
