#include "pc/sdl/tests/x_screen.h"

#include <cstdio>
#include <cstring>

namespace pc {
namespace {

std::string CommandOutput(const std::string& command, bool& ok) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  ok = pipe != nullptr;
  if (!pipe) return out;
  char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  ok = pclose(pipe) == 0;
  return out;
}

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

}  // namespace

bool ReadXScreen(ScreenImage& out, std::string& error) {
  bool ok = false;
  std::string xwd = CommandOutput("xwd -root -silent", ok);
  // The XWD header: 25 big-endian words, the window's name up to header_size, then ncolors
  // colour entries of 12 bytes, then the ZPixmap rows.
  if (!ok || xwd.size() < 100) {
    error = "xwd -root failed";
    return false;
  }
  const uint32_t headerSize = BigEndian32(xwd, 0), format = BigEndian32(xwd, 8);
  const uint32_t width = BigEndian32(xwd, 16), height = BigEndian32(xwd, 20);
  const uint32_t byteOrder = BigEndian32(xwd, 28), bitsPerPixel = BigEndian32(xwd, 44);
  const uint32_t bytesPerLine = BigEndian32(xwd, 48), colours = BigEndian32(xwd, 76);
  const size_t data = size_t(headerSize) + size_t(colours) * 12;
  // A depth-24 screen comes as 4 bytes a pixel or, once a client has asked for a 24-bit
  // visual, packed in 3.
  const uint32_t bytesPerPixel = bitsPerPixel / 8;
  if (format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
      bytesPerLine < width * bytesPerPixel || xwd.size() < data + size_t(bytesPerLine) * height) {
    error = "xwd gave a picture of another kind than a 24 or 32-bit ZPixmap";
    return false;
  }
  out.width = int(width);
  out.height = int(height);
  out.pixels.assign(size_t(width) * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(
          xwd.data() + data + size_t(y) * bytesPerLine + x * bytesPerPixel);
      const unsigned char* last = p + bytesPerPixel - 1;
      uint32_t pixel = byteOrder == 0
                           ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                           : uint32_t(last[0]) | uint32_t(last[-1]) << 8 | uint32_t(last[-2]) << 16;
      out.pixels[size_t(y) * width + x] = pixel & 0xFFFFFF;
    }
  }
  return true;
}

bool ReadXWindowTitle(unsigned long windowId, std::string& title, std::string& error) {
  bool ok = false;
  // "8u" reads the property as UTF-8 text, which xprop prints in quotes (and escapes only what
  // its locale cannot show, so the locale is UTF-8).
  for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
    std::string command = "LC_ALL=C.UTF-8 xprop -id " + std::to_string(windowId) + " -notype -f " +
                          property + " 8u '=$0' " + property + " 2>/dev/null";
    std::string out = CommandOutput(command, ok);
    size_t equals = out.find('=');
    if (!ok || equals == std::string::npos || out.find("not found") != std::string::npos) continue;
    title = out.substr(equals + 1);
    while (!title.empty() && title.back() == '\n') title.pop_back();
    if (title.size() >= 2 && title.front() == '"' && title.back() == '"') {
      title = title.substr(1, title.size() - 2);
    }
    return true;
  }
  error = "xprop cannot read the window's title";
  return false;
}

bool FindXWindowByClass(const std::string& windowClass, unsigned long& windowId) {
  bool ok = false;
  // A line of the tree: 0x200002 "title": ("name" "class")  1280x800+0+0  +0+0
  std::string tree = CommandOutput("xwininfo -root -children 2>/dev/null", ok);
  if (!ok) return false;
  const std::string wanted = " \"" + windowClass + "\")";
  for (size_t start = 0; start < tree.size();) {
    size_t end = tree.find('\n', start);
    if (end == std::string::npos) end = tree.size();
    std::string line = tree.substr(start, end - start);
    start = end + 1;
    size_t at = line.find("0x");
    if (line.find(wanted) == std::string::npos || at == std::string::npos) continue;
    windowId = std::stoul(line.substr(at), nullptr, 16);
    return true;
  }
  return false;
}

}  // namespace pc
