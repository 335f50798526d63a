// Draws the program's icon: a tracker's pattern on the VGA's blue, the title bar's red, the
// cursor row in yellow and a note. One list of shapes gives both the PNG files at the usual
// sizes and the scalable SVG, so the two never differ.
//
//   make_icon OUT_DIR   writes OUT_DIR/notewright-SIZE.png for every size and notewright.svg
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kCanvas = 256;  // the shapes' own units; the SVG's view box
constexpr std::array<int, 8> kSizes = {16, 22, 24, 32, 48, 64, 128, 256};

enum class Kind { RoundedRect, Circle };

struct Shape {
  Kind kind;
  double x, y, width, height;  // a circle: centre x, y and radius in width
  double radius;               // corner radius of a rectangle
  uint32_t rgb;
};

// From the back to the front. Colours are the VGA text palette's.
const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = [] {
    std::vector<Shape> list = {
        {Kind::RoundedRect, 8, 8, 240, 240, 40, 0x0000AA},   // the screen
        {Kind::RoundedRect, 28, 28, 200, 34, 10, 0xAA0000},  // the title bar
        {Kind::RoundedRect, 24, 132, 124, 26, 6, 0xFFFF55},  // the cursor row
    };
    // Two columns of cells, five rows: notes in bright cyan, values in cyan.
    for (int row = 0; row < 5; ++row) {
      double y = 78 + row * 30;
      list.push_back({Kind::RoundedRect, 32, y, 52, 18, 4, row == 2 ? 0x0000AAu : 0x55FFFFu});
      list.push_back({Kind::RoundedRect, 92, y, 48, 18, 4, row == 2 ? 0x0000AAu : 0x00AAAAu});
    }
    // An eighth note: head, stem and flag in white.
    list.push_back({Kind::Circle, 176, 200, 24, 0, 0, 0xFFFFFF});
    list.push_back({Kind::RoundedRect, 189, 84, 11, 118, 3, 0xFFFFFF});
    list.push_back({Kind::RoundedRect, 189, 84, 42, 14, 7, 0xFFFFFF});
    list.push_back({Kind::RoundedRect, 218, 84, 13, 52, 6, 0xFFFFFF});
    return list;
  }();
  return shapes;
}

bool Inside(const Shape& s, double x, double y) {
  if (s.kind == Kind::Circle) return std::hypot(x - s.x, y - s.y) <= s.width;
  if (x < s.x || y < s.y || x > s.x + s.width || y > s.y + s.height) return false;
  // Corners: inside the circle of the corner radius.
  double cx = std::clamp(x, s.x + s.radius, s.x + s.width - s.radius);
  double cy = std::clamp(y, s.y + s.radius, s.y + s.height - s.radius);
  return std::hypot(x - cx, y - cy) <= s.radius;
}

// RGBA rows, 4x4 samples a pixel; colours blend by coverage, the background is transparent.
std::vector<uint8_t> Draw(int size) {
  constexpr int kSamples = 4;
  std::vector<uint8_t> rgba(size_t(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          double x = (px + (sx + 0.5) / kSamples) * kCanvas / size;
          double y = (py + (sy + 0.5) / kSamples) * kCanvas / size;
          const Shape* top = nullptr;
          for (const Shape& shape : Shapes()) {
            if (Inside(shape, x, y)) top = &shape;
          }
          if (!top) continue;
          r += (top->rgb >> 16) & 0xFF;
          g += (top->rgb >> 8) & 0xFF;
          b += top->rgb & 0xFF;
          covered += 1;
        }
      }
      uint8_t* out = &rgba[(size_t(py) * size + px) * 4];
      if (covered > 0) {
        out[0] = uint8_t(std::lround(r / covered));
        out[1] = uint8_t(std::lround(g / covered));
        out[2] = uint8_t(std::lround(b / covered));
      }
      out[3] = uint8_t(std::lround(255.0 * covered / (kSamples * kSamples)));
    }
  }
  return rgba;
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  Put32(png, uint32_t(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  Put32(png, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

bool WritePng(const std::string& path, int size, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), rgba.begin() + size_t(y) * size * 4,
               rgba.begin() + size_t(y + 1) * size * 4);
  }
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK) return false;
  packed.resize(packedSize);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(header, uint32_t(size));
  Put32(header, uint32_t(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && ok;
}

std::string Hex(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb);
  return text;
}

std::string Svg() {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 256 256\">\n";
  char line[200];
  for (const Shape& s : Shapes()) {
    if (s.kind == Kind::Circle) {
      std::snprintf(line, sizeof line, "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"%s\"/>\n",
                    s.x, s.y, s.width, Hex(s.rgb).c_str());
    } else {
      std::snprintf(
          line, sizeof line,
          "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\" fill=\"%s\"/>\n", s.x,
          s.y, s.width, s.height, s.radius, Hex(s.rgb).c_str());
    }
    svg += line;
  }
  return svg + "</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string directory = argv[1];
  for (int size : kSizes) {
    std::string path = directory + "/notewright-" + std::to_string(size) + ".png";
    if (!WritePng(path, size, Draw(size))) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  std::string path = directory + "/notewright.svg";
  std::FILE* file = std::fopen(path.c_str(), "w");
  std::string svg = Svg();
  if (!file || std::fwrite(svg.data(), 1, svg.size(), file) != svg.size() || std::fclose(file)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
    return 1;
  }
  return 0;
}
