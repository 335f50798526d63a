/*
 * Pins down a bounded queue between two threads: Push refuses once the capacity is reached, Front
 * gives null when nothing waits, and Pop retires the item Front showed.
 */
#include "pc/spsc_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace pc {
namespace {

TEST(SpscQueue, HoldsExactlyItsCapacityAndKeepsOrder) {
  SpscQueue<int, 4> queue;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(queue.Push(i));
  EXPECT_FALSE(queue.Push(99));
  EXPECT_EQ(queue.Size(), 4u);
  // Wrap around the slots several times.
  for (int i = 0; i < 20; ++i) {
    ASSERT_NE(queue.Front(), nullptr);
    EXPECT_EQ(*queue.Front(), i);
    queue.Pop();
    EXPECT_TRUE(queue.Push(i + 4));
  }
  EXPECT_EQ(queue.Size(), 4u);
}

TEST(SpscQueue, AProducerThreadLosesAndReordersNothing) {
  struct Item {
    uint64_t sequence;
    uint64_t check;
  };
  constexpr uint64_t kItems = 200000;
  SpscQueue<Item, 64> queue;  // small, so that both ends meet the full and the empty queue
  std::thread producer([&] {
    for (uint64_t i = 0; i < kItems;) {
      // i moves on only when Push took the item, so a full queue means another try with the same
      // sequence number.
      if (queue.Push(Item{i, i * 2654435761u})) ++i;
    }
  });
  uint64_t expected = 0;
  bool intact = true;
  while (expected < kItems) {
    const Item* item = queue.Front();
    if (!item) continue;
    // check is derived from sequence, so an item seen half-written shows as a mismatch of the two.
    intact = intact && item->sequence == expected && item->check == expected * 2654435761u;
    queue.Pop();
    ++expected;
  }
  producer.join();
  EXPECT_TRUE(intact);
  EXPECT_EQ(queue.Front(), nullptr);
}

}  // namespace
}  // namespace pc
