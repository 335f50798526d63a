#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pc/render/renderer.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// Reads a PNG back through Python's zlib, which checks the chunk CRCs and the Adler-32 that our
// encoder computes itself.
class PngReadBack : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3 to read PNGs";
    // A directory of the test's own: other builds' tests, and this one's in parallel, run beside.
    std::string pattern = (fs::temp_directory_path() / "render-png-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // Writes `frame`, decodes it and returns what a reader sees.
  Frame RoundTrip(const Frame& frame) {
    std::string png = (dir / "shot.png").string(), raw = (dir / "shot.raw").string();
    std::string error;
    EXPECT_TRUE(WritePng(frame, png, error)) << error;
    std::string command =
        "/usr/bin/python3 '" NOTEWRIGHT_PNG_DECODER "' '" + png + "' '" + raw + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(raw, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    Frame back;
    if (bytes.size() < 8) return back;
    back.width = int(bytes[0] | bytes[1] << 8 | bytes[2] << 16);
    back.height = int(bytes[4] | bytes[5] << 8 | bytes[6] << 16);
    for (size_t i = 8; i + 2 < bytes.size(); i += 3) {
      back.pixels.push_back(uint32_t(bytes[i]) << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
    }
    return back;
  }

  fs::path dir;
};

TEST_F(PngReadBack, TextScreenComesBackPixelForPixel) {
  Memory memory;
  Vga vga;
  VideoBios video(memory, vga);
  video.SetMode(kTextMode);
  video.LoadFont8x8();
  // A framed box with coloured text, the kind of screen the encoder's matches are made for.
  uint8_t* page = video.TextPage();
  for (int i = 0; i < 80 * 50; ++i) page[i * 2 + 1] = uint8_t(0x08 + (i / 80) * 0x10);
  const char* text = "Downloading Samples...";
  for (int i = 0; text[i]; ++i) {
    page[(10 * 80 + 20 + i) * 2] = uint8_t(text[i]);
    page[(10 * 80 + 20 + i) * 2 + 1] = 0x9E;
  }
  page[0] = 0xC9;
  page[2] = 0xCD;
  Frame frame;
  Render(TakeSnapshot(video), true, frame);

  Frame back = RoundTrip(frame);
  EXPECT_EQ(back.width, 640);
  EXPECT_EQ(back.height, 400);
  EXPECT_TRUE(back.pixels == frame.pixels);
  EXPECT_LT(EncodePng(frame).size(), frame.pixels.size() * 3 / 20);
}

TEST_F(PngReadBack, PixelsWithoutRepeatsAndOddSizesSurvive) {
  // Few matches and sizes that are not whole blocks: literals of all values, both Huffman
  // code lengths, matches that end at the last byte.
  struct Case {
    int width, height;
  };
  for (Case c : {Case{1, 1}, Case{3, 7}, Case{320, 200}, Case{257, 3}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    Frame frame;
    frame.width = c.width;
    frame.height = c.height;
    uint32_t state = 12345;
    for (int i = 0; i < c.width * c.height; ++i) {
      state = state * 1103515245u + 12345u;
      // Every fourth row repeats the one above, so row matches meet noise.
      bool repeat = (i / c.width) % 4 == 3;
      frame.pixels.push_back(repeat ? frame.pixels[i - c.width] : (state >> 8) & 0xFFFFFF);
    }
    Frame back = RoundTrip(frame);
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_TRUE(back.pixels == frame.pixels);
  }
}

TEST(Png, WriteFailuresAreReported) {
  Frame frame;
  frame.width = 2;
  frame.height = 1;
  frame.pixels = {0, 0};
  std::string error;
  EXPECT_FALSE(WritePng(frame, "/nonexistent-dir/shot.png", error));
  EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos);

  Frame empty;
  error.clear();
  std::string pattern = (fs::temp_directory_path() / "render-png-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  EXPECT_FALSE(WritePng(empty, (fs::path(pattern) / "empty.png").string(), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(fs::path(pattern) / "empty.png"));
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace pc
