// The MIDI input's clock and transport (F8 clock, FA Start, FB Continue, FC Stop, F2 Song
// Position), handed from the thread of the backend that hears them to the timer thread, which
// follows them (pc/clock_follower.h). Only while the machine follows an outside clock: otherwise
// the queue is closed and the backends drop these bytes as they always did.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "pc/spsc_queue.h"

namespace pc {

struct MidiRealtimeEvent {
  int64_t timeNs = 0;             // machine time of the byte, from the backend's own timestamp
  uint8_t status = 0;             // F8, FA, FB, FC or F2
  std::array<uint8_t, 2> data{};  // F2: the song position's low and high seven bits
};

inline constexpr uint8_t kMidiClock = 0xF8;
inline constexpr uint8_t kMidiStart = 0xFA;
inline constexpr uint8_t kMidiContinue = 0xFB;
inline constexpr uint8_t kMidiStop = 0xFC;
inline constexpr uint8_t kMidiSongPosition = 0xF2;

// The length of a clock or transport message starting with `status` (3 for the song position,
// 1 for the others), 0 for any other byte.
inline constexpr uint8_t FollowedMessageLength(uint8_t status) {
  switch (status) {
    case kMidiClock:
    case kMidiStart:
    case kMidiContinue:
    case kMidiStop:
      return 1;
    case kMidiSongPosition:
      return 3;
    default:
      return 0;
  }
}

// A fixed-size lock-free queue with one producer (the backend's thread) and one consumer (the
// timer thread). Neither side allocates or waits; a full queue drops the new message.
class MidiRealtimeQueue {
 public:
  static constexpr size_t kCapacity = 512;  // a power of two: some 5 s of clock at 120 BPM
  using WakeFunction = void (*)(void* context);

  MidiRealtimeQueue() = default;
  MidiRealtimeQueue(const MidiRealtimeQueue&) = delete;
  MidiRealtimeQueue& operator=(const MidiRealtimeQueue&) = delete;

  // Producer: `bytes` is one whole message from the backend. True when it was a clock or
  // transport message, which is then the queue's (kept while the queue is open, dropped
  // otherwise); false for any other message, which the caller goes on with. Wakes the consumer
  // (a futex wake, which never waits), so that a resting timer thread hears the clock at once.
  bool HandOver(const uint8_t* bytes, size_t size, int64_t timeNs) {
    if (size == 0) return false;
    const uint8_t length = FollowedMessageLength(bytes[0]);
    if (length == 0) return false;
    if (size != length || !open_.load(std::memory_order_acquire)) return true;
    MidiRealtimeEvent event;
    event.timeNs = timeNs;
    event.status = bytes[0];
    if (length == 3) event.data = {uint8_t(bytes[1] & 0x7F), uint8_t(bytes[2] & 0x7F)};
    if (Push(event)) {
      if (WakeFunction wake = wake_.load(std::memory_order_acquire))
        wake(wakeContext_.load(std::memory_order_relaxed));
    }
    return true;
  }

  bool Push(const MidiRealtimeEvent& event) {
    if (slots_.Push(event)) return true;
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }

  // Consumer.
  bool Pop(MidiRealtimeEvent& event) {
    const MidiRealtimeEvent* front = slots_.Front();
    if (!front) return false;
    event = *front;
    slots_.Pop();
    return true;
  }
  bool Pending() const { return slots_.Size() != 0; }
  // Consumer: drops what waits (messages from before the machine began to follow).
  void Clear() {
    MidiRealtimeEvent event;
    while (Pop(event)) {
    }
  }

  // Whether the backends hand these messages over at all: only while following.
  void SetOpen(bool open) { open_.store(open, std::memory_order_release); }
  bool Open() const { return open_.load(std::memory_order_acquire); }
  // The consumer's waker, set before any backend starts.
  void SetWake(WakeFunction wake, void* context) {
    wakeContext_.store(context, std::memory_order_relaxed);
    wake_.store(wake, std::memory_order_release);
  }
  uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  SpscQueue<MidiRealtimeEvent, kCapacity> slots_;
  std::atomic<bool> open_{false};
  std::atomic<WakeFunction> wake_{nullptr};
  std::atomic<void*> wakeContext_{nullptr};
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace pc
