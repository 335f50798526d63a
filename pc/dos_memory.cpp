/*
 * Keeps a DOS memory arena as a vector of blocks and mirrors it into emulated memory as control
 * blocks. The vector alone decides; nothing is read back from memory. Each successful change edits
 * the vector and then calls WriteChain, so the two agree again. Blocks cover the arena without
 * gaps, and each costs one paragraph more than its size, which the sums below must count.
 */
#include "pc/dos_memory.h"

namespace pc {

DosArena::DosArena(Memory& memory, Segment first, Segment end) : memory_(memory) {
  // `first` is the first data paragraph: the chain's first control block lies just below it.
  blocks_.push_back(Block{first, uint32_t(end - first), kFree});
  WriteChain();
}

int DosArena::IndexOf(Segment segment) const {
  for (size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].segment == segment && blocks_[i].owner != kFree) return int(i);
  }
  return -1;
}

// First fit in address order. `owner` must not be kFree, or the block handed out would still count
// as free. On failure `segment` is left unchanged.
bool DosArena::Allocate(uint16_t paragraphs, uint16_t owner, Segment& segment) {
  for (size_t i = 0; i < blocks_.size(); ++i) {
    Block& block = blocks_[i];
    if (block.owner != kFree || block.paragraphs < paragraphs) continue;
    uint32_t rest = block.paragraphs - paragraphs;
    block.owner = owner;
    segment = block.segment;
    if (rest > 0) {
      // The remainder needs a control block of its own, one paragraph of it.
      block.paragraphs = paragraphs;
      // With 10 paragraphs free at 0x1000 and 4 wanted, rest is 6: the control block takes 0x1004
      // and the tail starts at 0x1005 with 5. A rest of 1 gives a free block of 0 paragraphs,
      // which keeps the chain unbroken.
      Block tail{Segment(block.segment + paragraphs + 1), rest - 1, kFree};
      // The insertion may move the vector's storage, so `block` must not be used after it.
      blocks_.insert(blocks_.begin() + i + 1, tail);
    }
    WriteChain();
    return true;
  }
  return false;
}

bool DosArena::Free(Segment segment) {
  int index = IndexOf(segment);
  if (index < 0) return false;
  blocks_[index].owner = kFree;
  MergeFree();
  WriteChain();
  return true;
}

DosArena::ResizeResult DosArena::Resize(Segment segment, uint16_t paragraphs, uint16_t& largest) {
  int index = IndexOf(segment);
  if (index < 0) return ResizeResult::InvalidBlock;
  Block& block = blocks_[index];
  uint32_t room = block.paragraphs;
  bool nextFree = size_t(index + 1) < blocks_.size() && blocks_[index + 1].owner == kFree;
  // Absorbing the free neighbour also gains its control block: 10 paragraphs held and 5 free
  // behind them make room for 16.
  if (nextFree) room += blocks_[index + 1].paragraphs + 1;
  // The refusal comes before any change, so the block keeps its size and the chain stays valid.
  if (paragraphs > room) {
    largest = uint16_t(room > 0xFFFF ? 0xFFFF : room);
    return ResizeResult::TooBig;
  }
  if (nextFree) {
    blocks_.erase(blocks_.begin() + index + 1);
    block.paragraphs = room;
  }
  uint32_t rest = block.paragraphs - paragraphs;
  if (rest > 0) {
    block.paragraphs = paragraphs;
    blocks_.insert(blocks_.begin() + index + 1,
                   Block{Segment(segment + paragraphs + 1), rest - 1, kFree});
    MergeFree();
  }
  WriteChain();
  return ResizeResult::Done;
}

uint16_t DosArena::LargestFreeBlock() const {
  uint32_t largest = 0;
  for (const Block& block : blocks_) {
    if (block.owner == kFree && block.paragraphs > largest) largest = block.paragraphs;
  }
  return uint16_t(largest > 0xFFFF ? 0xFFFF : largest);
}

uint16_t DosArena::BlockSize(Segment segment) const {
  int index = IndexOf(segment);
  return index < 0 ? 0 : uint16_t(blocks_[index].paragraphs);
}

void DosArena::MergeFree() {
  for (size_t i = 0; i + 1 < blocks_.size();) {
    if (blocks_[i].owner == kFree && blocks_[i + 1].owner == kFree) {
      // The index stays put after a merge, so a run of free blocks collapses into its first one.
      blocks_[i].paragraphs += blocks_[i + 1].paragraphs + 1;
      blocks_.erase(blocks_.begin() + i + 1);
    } else {
      ++i;
    }
  }
}

void DosArena::WriteChain() {
  for (size_t i = 0; i < blocks_.size(); ++i) {
    uint32_t header = Linear(Segment(blocks_[i].segment - 1));
    // 'Z' marks the last block of the chain and 'M' every earlier one.
    memory_.Write8(header, i + 1 == blocks_.size() ? 'Z' : 'M');
    memory_.Write16(header + 1, blocks_[i].owner);
    memory_.Write16(header + 3, uint16_t(blocks_[i].paragraphs));
  }
}

}  // namespace pc
