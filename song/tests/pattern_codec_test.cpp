#include "song/pattern_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace song {
namespace {

using Block = std::array<uint8_t, pattern::kBlockBytes>;
using Bytes = std::vector<uint8_t>;

Bytes Compress(const Block& block) {
  std::array<uint8_t, kMaxPatternCodeBytes> code;
  size_t length = CompressPattern(block, code);
  return Bytes(code.begin(), code.begin() + length);
}

// `times` copies of `piece`.
Bytes Repeat(const Bytes& piece, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(CompressPattern, UntouchedPatternIs24FullRuns) {
  Block block{};
  EXPECT_EQ(Compress(block), Repeat({0xEA, 0x00, 0xFF}, 24));
}

TEST(CompressPattern, LeadingMarkerThenZeros) {
  Block block{};
  block[0] = 0xEA;
  Bytes expected = Concat({{0xEA, 0xEA, 0x00}, Repeat({0xEA, 0x00, 0xFF}, 23), {0xEA, 0x00, 0xFE}});
  EXPECT_EQ(expected.size(), 75u);
  EXPECT_EQ(Compress(block), expected);
}

TEST(CompressPattern, ShortRunsPlainLongRunsCoded) {
  struct Case {
    Bytes head;
    Bytes code;  // the code of `head`, before the zero run that fills the block
  } cases[] = {
      {{1, 1, 1, 2, 2, 2, 2}, {1, 1, 1, 0xEA, 2, 3}},
      {{5, 6, 6, 7}, {5, 6, 6, 7}},
      // Markers stand alone even in a run of them.
      {{0xEA, 0xEA, 0xEA, 0xEA, 0xEA}, Repeat({0xEA, 0xEA, 0x00}, 5)},
  };
  for (const Case& c : cases) {
    Block block{};
    // A non-zero byte after the head keeps the zero run from joining it.
    std::copy(c.head.begin(), c.head.end(), block.begin());
    block[c.head.size()] = 9;
    Bytes code = Compress(block);
    ASSERT_GE(code.size(), c.code.size() + 1);
    EXPECT_EQ(Bytes(code.begin(), code.begin() + c.code.size()), c.code);
    EXPECT_EQ(code[c.code.size()], 9);
  }
}

TEST(CompressPattern, EveryByteAMarkerFillsTheWorstCase) {
  Block block;
  block.fill(0xEA);
  EXPECT_EQ(Compress(block).size(), size_t(kMaxPatternCodeBytes));
}

TEST(CompressPattern, RunsAreCutAt256AndAtTheLastByte) {
  Block block;
  block.fill(7);
  block[0] = 1;  // 6143 sevens: 23 runs of 256 and one of 255 that ends on the last byte
  Bytes expected = Concat({{1}, Repeat({0xEA, 7, 0xFF}, 23), {0xEA, 7, 0xFE}});
  EXPECT_EQ(Compress(block), expected);
}

TEST(ExpandPattern, RunPastTheEndIsDroppedAndNextPatternFollows) {
  // One literal, then runs of 256: the last run reaches one byte beyond the block. The byte
  // after it is the next pattern's first.
  Bytes first = Concat({{3}, Repeat({0xEA, 4, 0xFF}, 24)});
  Bytes file = Concat({first, {0x55}, Repeat({0xEA, 0, 0xFF}, 24)});
  Block block;
  PatternExpansion one = ExpandPattern(file, block);
  ASSERT_TRUE(one.complete);
  EXPECT_EQ(one.codeBytes, first.size());
  EXPECT_EQ(block[0], 3);
  EXPECT_EQ(block[1], 4);
  EXPECT_EQ(block[6143], 4);

  PatternExpansion two = ExpandPattern(std::span(file).subspan(one.codeBytes), block);
  ASSERT_TRUE(two.complete);
  EXPECT_EQ(block[0], 0x55);
  EXPECT_EQ(block[1], 0);
  EXPECT_EQ(one.codeBytes + two.codeBytes, file.size());
  EXPECT_EQ(MeasurePattern(file).codeBytes, one.codeBytes);
}

TEST(ExpandPattern, ShortCodeIsIncompleteAndStaysInside) {
  Bytes whole = Repeat({0xEA, 0, 0xFF}, 24);
  // Cut inside the last run's three bytes and before it.
  for (size_t cut : {size_t(0), size_t(1), whole.size() - 3, whole.size() - 2, whole.size() - 1}) {
    std::vector<uint8_t> code(whole.begin(), whole.begin() + cut);
    Block block{};
    PatternExpansion result = ExpandPattern(code, block);
    EXPECT_FALSE(result.complete) << cut;
    EXPECT_LE(result.codeBytes, cut);
  }
}

TEST(PatternCodec, RandomBlocksRoundTrip) {
  std::mt19937 random(1994);
  for (int trial = 0; trial < 200; ++trial) {
    Block block;
    size_t i = 0;
    // Stretches of random length of one value, markers among them, so that runs of every
    // length 1..300 and runs ending on the last byte all occur.
    while (i < block.size()) {
      size_t length = std::uniform_int_distribution<size_t>(1, 300)(random);
      int pick = int(random() % 4);
      uint8_t value = pick == 0 ? 0xEA : pick == 1 ? 0 : uint8_t(random());
      for (size_t k = 0; k < length && i < block.size(); ++k) block[i++] = value;
    }
    Bytes code = Compress(block);
    Bytes padded = Concat({code, {0x12, 0x34}});  // the next pattern's bytes must stay unread
    Block back{};
    PatternExpansion result = ExpandPattern(padded, back);
    ASSERT_TRUE(result.complete) << trial;
    EXPECT_EQ(result.codeBytes, code.size()) << trial;
    ASSERT_EQ(back, block) << trial;
  }
}

}  // namespace
}  // namespace song
