// The DOS memory arena: conventional memory as a chain of blocks, each behind its one-paragraph
// control block, from the environment below the program segment prefix up to 640 KB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/memory.h"

namespace pc {

class DosArena {
 public:
  static constexpr uint16_t kFree = 0;

  // One block owned by `owner` covering [first, end), then the rest up to `end` free.
  DosArena(Memory& memory, Segment first, Segment end);

  // Splits a block of `paragraphs` for `owner` off the first free block that is large enough.
  bool Allocate(uint16_t paragraphs, uint16_t owner, Segment& segment);
  // 49h: false for a segment that does not start an allocated block.
  bool Free(Segment segment);
  // 4Ah: shrinks or grows in place; on refusal `largest` is the most this block can hold.
  enum class ResizeResult { Done, InvalidBlock, TooBig };
  ResizeResult Resize(Segment segment, uint16_t paragraphs, uint16_t& largest);

  uint16_t LargestFreeBlock() const;
  // Paragraphs of the allocated block at `segment`, 0 when there is none.
  uint16_t BlockSize(Segment segment) const;

 private:
  struct Block {
    Segment segment;  // first paragraph of the data; the control block sits just below
    uint32_t paragraphs;
    uint16_t owner;
  };
  int IndexOf(Segment segment) const;
  void MergeFree();
  void WriteChain();  // the control blocks in memory, as a DOS program would find them

  Memory& memory_;
  std::vector<Block> blocks_;  // contiguous, in address order
};

}  // namespace pc
