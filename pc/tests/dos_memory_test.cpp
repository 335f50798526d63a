// The memory arena: the program's start-up shrink, first fit, refusals with the largest block.
#include <gtest/gtest.h>

#include "pc/tests/test_support.h"

namespace pc::test {
namespace {

class DosMemoryTest : public ::testing::Test {
 protected:
  Machine machine{ConfigFor(".")};
  DosServices& dos = machine.dos;

  DosResult Allocate(uint16_t paragraphs) {
    DosRequest request;
    request.function = pc::DosFunction::Allocate;
    request.bx = paragraphs;
    return dos.Call(request);
  }
  DosResult Free(Segment segment) {
    DosRequest request;
    request.function = pc::DosFunction::Release;
    request.es = segment;
    return dos.Call(request);
  }
  DosResult Resize(Segment segment, uint16_t paragraphs) {
    DosRequest request;
    request.function = pc::DosFunction::Resize;
    request.es = segment;
    request.bx = paragraphs;
    return dos.Call(request);
  }
  void ShrinkToImage() {
    ASSERT_FALSE(Resize(dos.PspSegment(), dos.Config().imageParagraphs).carry);
  }
};

TEST_F(DosMemoryTest, ProgramOwnsAllMemoryUntilItShrinks) {
  EXPECT_EQ(dos.LargestFreeBlock(), 0);
  DosResult refused = Allocate(1);
  EXPECT_TRUE(refused.carry);
  EXPECT_EQ(refused.ErrorCode(), kDosInsufficientMemory);
  EXPECT_EQ(refused.bx, 0);

  ShrinkToImage();
  // Everything above the image up to 640 KB is free, less the new block's control paragraph.
  const uint32_t imageEnd = dos.PspSegment() + dos.Config().imageParagraphs;
  EXPECT_EQ(dos.LargestFreeBlock(), DosServices::kArenaEnd - imageEnd - 1);
}

TEST_F(DosMemoryTest, FreeMemoryProbeReportsTheLargestBlock) {
  ShrinkToImage();
  const uint16_t largest = dos.LargestFreeBlock();
  DosResult probe = Allocate(0xFFFF);
  EXPECT_TRUE(probe.carry);
  EXPECT_EQ(probe.ErrorCode(), kDosInsufficientMemory);
  EXPECT_EQ(probe.bx, largest);
  // The figure is real: exactly that much can be had, and then nothing.
  DosResult all = Allocate(largest);
  ASSERT_FALSE(all.carry);
  DosResult more = Allocate(1);
  EXPECT_TRUE(more.carry);
  EXPECT_EQ(more.bx, 0);
}

TEST_F(DosMemoryTest, BlocksDoNotOverlapAndFreedSpaceIsReusedFirstFit) {
  ShrinkToImage();
  const uint16_t pattern = 6144 / 16;
  Segment a = Allocate(pattern).ax, b = Allocate(pattern).ax, c = Allocate(pattern).ax;
  EXPECT_GE(a, dos.PspSegment() + dos.Config().imageParagraphs);
  EXPECT_GT(b, a + pattern - 1);  // a block and its control paragraph come before the next
  EXPECT_GT(c, b + pattern - 1);
  ASSERT_FALSE(Free(b).carry);
  EXPECT_EQ(Allocate(pattern / 2).ax, b);  // the first hole large enough
  ASSERT_FALSE(Free(a).carry);
  ASSERT_FALSE(Free(c).carry);
  ASSERT_FALSE(Free(b).carry);
  // All given back: one free block again, as large as after the shrink.
  const uint32_t imageEnd = dos.PspSegment() + dos.Config().imageParagraphs;
  EXPECT_EQ(dos.LargestFreeBlock(), DosServices::kArenaEnd - imageEnd - 1);
}

TEST_F(DosMemoryTest, BadBlocksAreRefusedWithErrorNine) {
  ShrinkToImage();
  Segment a = Allocate(16).ax;
  const Segment bad[] = {Segment(a + 1), Segment(a - 1), 0xB800, 0};
  for (Segment segment : bad) {
    SCOPED_TRACE(segment);
    EXPECT_EQ(Free(segment).ErrorCode(), kDosInvalidBlock);
    EXPECT_EQ(Resize(segment, 1).ErrorCode(), kDosInvalidBlock);
  }
  ASSERT_FALSE(Free(a).carry);
  EXPECT_EQ(Free(a).ErrorCode(), kDosInvalidBlock);  // twice is once too many
}

TEST_F(DosMemoryTest, ResizeGrowsIntoFreeSpaceAndReportsTheMostItCanHold) {
  ShrinkToImage();
  Segment a = Allocate(100).ax;
  Segment b = Allocate(100).ax;
  DosResult tooBig = Resize(a, 101);
  EXPECT_TRUE(tooBig.carry);
  EXPECT_EQ(tooBig.ErrorCode(), kDosInsufficientMemory);
  EXPECT_EQ(tooBig.bx, 100);  // b sits right behind it
  ASSERT_FALSE(Free(b).carry);
  DosResult grown = Resize(a, 150);
  ASSERT_FALSE(grown.carry);
  EXPECT_GT(Allocate(10).ax, a + 150 - 1);  // the next block comes after the grown one
  // The program's own block cannot grow past 640 KB.
  DosResult image = Resize(dos.PspSegment(), 0xFFFF);
  EXPECT_TRUE(image.carry);
  EXPECT_EQ(image.bx, dos.Config().imageParagraphs);
}

}  // namespace
}  // namespace pc::test
