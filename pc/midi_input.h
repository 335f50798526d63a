// MIDI input: the messages a keyboard on the desk sends, handed from the thread of the backend
// that hears them (JACK, ALSA, the script driver) to the main flow, which gives each to the
// program's handler while it waits for a key. The design's PC has no MIDI input; this is beside it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "pc/midi_realtime.h"
#include "pc/spsc_queue.h"

namespace pc {

// One channel voice message (note off and on, key pressure, control change, program change,
// channel pressure, pitch bend); system exclusive and real-time messages never get this far.
struct MidiInEvent {
  int64_t timeNs = 0;  // machine time of its arrival, from the backend's own timestamp
  uint8_t length = 0;  // 2 or 3
  std::array<uint8_t, 3> bytes{};
};

// The number of bytes of a channel voice message with status `status`, 0 for any other byte.
inline constexpr uint8_t ChannelMessageLength(uint8_t status) {
  if (status < 0x80 || status >= 0xF0) return 0;
  uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

// A fixed-size lock-free queue with one producer (the backend's thread) and one consumer (the
// main flow). Neither side allocates or waits: a full queue drops the new message, as a
// keyboard's input buffer overruns.
class MidiInQueue {
 public:
  static constexpr size_t kCapacity = 1024;  // a power of two
  using WakeFunction = void (*)();

  MidiInQueue() = default;
  MidiInQueue(const MidiInQueue&) = delete;
  MidiInQueue& operator=(const MidiInQueue&) = delete;

  // Producer. False (and the message dropped) when the queue is full. Wake() after a batch.
  bool Push(const MidiInEvent& event) {
    if (slots_.Push(event)) return true;
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  // Producer: tells the front-end's waker, if one is set, that messages wait. Called from a
  // thread that may wait briefly (the window's waker takes the host's event queue lock): never
  // from a real-time callback, which hands the call to a helper thread of its own.
  void Wake() const {
    if (WakeFunction wake = wake_.load(std::memory_order_acquire)) wake();
  }

  // Consumer.
  bool Pop(MidiInEvent& event) {
    const MidiInEvent* front = slots_.Front();
    if (!front) return false;
    event = *front;
    slots_.Pop();
    return true;
  }
  bool Pending() const { return slots_.Size() != 0; }

  // The front-end's way of being woken inside its wait (it must not block: the window posts a
  // host event). Null: nobody is woken, and the message waits for the next look.
  void SetWake(WakeFunction wake) { wake_.store(wake, std::memory_order_release); }
  // Messages lost to a full queue since the start.
  uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

  // The clock and transport the same input carries, for the timer thread while the machine
  // follows an outside clock: a backend hands every message to its HandOver first.
  MidiRealtimeQueue realtime;

 private:
  SpscQueue<MidiInEvent, kCapacity> slots_;
  std::atomic<WakeFunction> wake_{nullptr};
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace pc
