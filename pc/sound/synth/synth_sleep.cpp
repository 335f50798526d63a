// The synthesizer's side of sleeping while silent: the audio thread says when it is quiet, the
// audio output's thread goes to sleep on that, and the first message sent wakes it.
//
// The hand-shake needs no lock. The sleeper sets `asleep_` and then compares the messages sent
// with those the audio side had seen when it was quiet; a sender counts its message and then
// reads `asleep_`. In the one order of these sequentially consistent operations, either the
// sleeper sees the new message (and stays awake) or the sender sees the flag (and wakes it).
#include "pc/sound/synth/embedded_synth.h"

namespace pc {

void EmbeddedSynth::PublishQuiet(uint64_t sentBefore) {
  const bool quiet = silentFrames_ >= kIdleAfterFrames && queue_.Front() == nullptr &&
                     !silenceRequested_.load(std::memory_order_relaxed);
  quietAtSent_.store(quiet ? int64_t(sentBefore) : -1, std::memory_order_release);
}

bool EmbeddedSynth::TrySleep() {
  const int64_t quietAt = quietAtSent_.load(std::memory_order_acquire);
  if (quietAt < 0) return false;
  asleep_.store(true, std::memory_order_seq_cst);
  if (sent_.load(std::memory_order_seq_cst) != uint64_t(quietAt)) {
    asleep_.store(false, std::memory_order_seq_cst);
    return false;
  }
  return true;
}

void EmbeddedSynth::WaitWhileAsleep() {
  for (;;) {
    const uint32_t word = wakeWord_.load(std::memory_order_acquire);
    if (!asleep_.load(std::memory_order_acquire)) return;
    wakeWord_.wait(word, std::memory_order_acquire);
  }
}

void EmbeddedSynth::Wake() {
  if (!asleep_.exchange(false, std::memory_order_seq_cst)) return;
  wakeWord_.fetch_add(1, std::memory_order_release);
  wakeWord_.notify_one();
}

}  // namespace pc
