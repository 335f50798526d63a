// PNG output through libpng: 8-bit RGB, no row filters (a text screen's rows repeat whole, which
// deflate finds by itself), libpng's default compression.
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "pc/render/renderer.h"

namespace pc {
namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// libpng reports errors by a long jump back to the setjmp in Encode; its own messages go
// nowhere, the caller says what failed.
void Quiet(png_structp, png_const_charp) {}

bool Encode(const Frame& frame, std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Declared before the setjmp: a long jump back must find the rows as they were.
  std::vector<uint8_t> row(size_t(frame.width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    const uint32_t* pixels = frame.pixels.data() + size_t(y) * frame.width;
    for (int x = 0; x < frame.width; ++x) {
      row[size_t(x) * 3] = uint8_t(pixels[x] >> 16);
      row[size_t(x) * 3 + 1] = uint8_t(pixels[x] >> 8);
      row[size_t(x) * 3 + 2] = uint8_t(pixels[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool HasPicture(const Frame& frame) {
  return frame.width > 0 && frame.height > 0 &&
         frame.pixels.size() == size_t(frame.width) * frame.height;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Frame& frame) {
  std::vector<uint8_t> png;
  if (!HasPicture(frame) || !Encode(frame, png)) png.clear();
  return png;
}

bool WritePng(const Frame& frame, const std::string& path, std::string& error) {
  if (!HasPicture(frame)) {
    error = "no picture to write to " + path;
    return false;
  }
  std::vector<uint8_t> png = EncodePng(frame);
  if (png.empty()) {
    error = "cannot encode the picture for " + path;
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot create " + path;
    return false;
  }
  bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (!ok) error = "cannot write " + path;
  return ok;
}

}  // namespace pc
