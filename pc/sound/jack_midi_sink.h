// MIDI to a JACK MIDI port: a client "notewright" with one output port "midi_out". Every
// message is written at the frame of its deadline behind a fixed latency of one period and a
// margin, so a receiving client sees the tick grid to the frame however the timer thread woke,
// as long as it woke within the margin.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "pc/host_notices.h"
#include "pc/midi.h"
#include "pc/sound/jack_port_watch.h"
#include "pc/spsc_queue.h"

namespace pc {

class JackMidiSink : public MidiSink {
 public:
  // Opens the client and activates it; connects "midi_out" to the input port named exactly
  // `destination` (or with that alias), else to the first whose name contains it (none when it
  // is empty). Null, with `problem` set, when no server answers or the port cannot be made.
  // `machineStartNs` is the machine's time origin on the monotonic clock. With a destination,
  // the sink keeps watching it: when the port goes away (its client ended, the device was
  // unplugged) the music goes on into nowhere and `notices` hears MidiOutGone once; when a port
  // of that name comes back it is connected again and `notices` hears MidiOutBack.
  static std::unique_ptr<JackMidiSink> Open(const std::string& destination, int64_t machineStartNs,
                                            std::string& problem, HostNotices* notices = nullptr);
  ~JackMidiSink() override;

  void Send(const MidiMessage& message) override;
  // Lets the queued messages out (notes off among them), then leaves the graph.
  void Silence() override;

  std::string ClientName() const;
  std::string ConnectedTo() const;
  uint32_t LatencyFrames() const { return latencyFrames_; }
  uint32_t PeriodFrames() const { return periodFrames_; }

  // A message must be queued before the cycle that holds its frame begins, and with a latency
  // of one period that cycle may begin a single frame after the message's deadline: any
  // lateness of the timer thread then pushes the message to the start of a later cycle. The
  // margin covers the lateness measured on a shared build host (about 0.1 ms typically, 2.5 ms
  // at worst) three times over; only with every core kept busy did a wake-up come later.
  static constexpr int64_t kLatencyMarginNs = 8'000'000;
  uint64_t MessagesDropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct Client;
  JackMidiSink() = default;
  static int ProcessCallback(uint32_t frames, void* self);
  static void ShutdownCallback(void* self);
  bool ConnectDestination();
  void Process(uint32_t frames);
  int64_t FrameOf(int64_t machineNs) const;
  void Close();

  std::unique_ptr<Client> client_;
  mutable std::mutex connectedMutex_;
  std::string connectedTo_;  // guarded by connectedMutex_
  std::string destination_;
  JackPortWatch watch_;  // with a destination: it gone, and back
  int64_t machineStartNs_ = 0;
  int64_t jackMinusMonotonicNs_ = 0;  // JACK's clock against ours, measured once
  uint32_t sampleRate_ = 48000;
  uint32_t periodFrames_ = 0;
  uint32_t latencyFrames_ = 0;  // one period and the margin, fixed when the client opens

  // Written by the process callback only.
  bool anchored_ = false;
  int64_t anchorFrame_ = 0;  // the first cycle's start, in frames ...
  int64_t anchorNs_ = 0;     // ... and in machine time
  int64_t cycleFrame_ = 0;   // 64-bit frame count, unwrapped from JACK's 32-bit one
  uint32_t lastCycleStart_ = 0;

  SpscQueue<MidiMessage, 1024> queue_;
  std::atomic<uint64_t> dropped_{0};
  std::atomic<bool> serverGone_{false};
  std::atomic<bool> active_{false};
};

}  // namespace pc
