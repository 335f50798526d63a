// A fixed-size single-producer single-consumer queue: the hand-over between two threads where
// neither may lock, allocate or wait (the timer thread's MIDI to the audio callback, a MIDI
// input's messages to the main flow or the timer thread). Several producers are fine as long as
// something else serialises them (the machine's interrupt lock does: every MIDI byte is written
// with it held).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace pc {

template <class T, size_t Capacity>
class SpscQueue {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");
  static_assert(std::is_trivially_copyable_v<T>, "copied by value on the real-time path");

 public:
  // Producer. False when the queue is full (the item is not stored).
  bool Push(const T& item) {
    size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == Capacity) return false;
    slots_[tail & (Capacity - 1)] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer. The oldest item, or nullptr when empty; valid until the next Pop.
  const T* Front() const {
    size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return nullptr;
    return &slots_[head & (Capacity - 1)];
  }
  void Pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

  // Either side; exact only when the other side is quiet.
  size_t Size() const {
    return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire);
  }
  static constexpr size_t kCapacity = Capacity;

 private:
  // Head and tail on their own cache lines, so the two threads do not share one.
  alignas(64) std::atomic<size_t> head_{0};
  alignas(64) std::atomic<size_t> tail_{0};
  alignas(64) std::array<T, Capacity> slots_{};
};

}  // namespace pc
