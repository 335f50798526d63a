// The embedded synthesizer's audio on a JACK server: a client "notewright-audio" with two audio
// ports, out_l and out_r, whose process callback renders the synthesizer, so that every message
// lands on its frame of the server's own clock and a DAW can record the music.
//
// The client is not "notewright": that is the MIDI output's client (JackMidiSink), which opens
// on its own, possibly later (the ports window), and JACK would rename whichever of two
// same-named clients came second to "notewright-01". A name of its own keeps every port's name
// the same whatever opened first, so that saved connections in a patchbay or DAW hold.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "pc/sound/audio_output.h"

namespace pc {

// NOTEWRIGHT_AUDIO: where the embedded synthesizer's audio goes.
enum class AudioRoute { Auto, Jack, Sdl };
struct AudioChoice {
  AudioRoute route = AudioRoute::Auto;
  // Connect out_l and out_r to the server's first two playback ports (":noconnect" leaves
  // them for the user or a session manager to connect).
  bool connect = true;
  std::string problem;  // the value could not be read: auto is used
};
// "", "auto", "jack", "sdl", and "auto:noconnect" or "jack:noconnect".
AudioChoice ParseAudioChoice(const std::string& value);

class JackAudioOut : public AudioOutput {
 public:
  static constexpr const char* kClientName = "notewright-audio";
  // The most frames rendered at once; a larger JACK period is rendered in slices of this.
  static constexpr int kSliceFrames = 1024;

  // Opens the client and registers its ports (without activating it). Null, with `problem`
  // set, when no server answers (JackNoStartServer: the program never starts one) or the
  // server cannot carry the synthesizer (another sample rate); `noServer` tells the first.
  static std::unique_ptr<JackAudioOut> Open(EmbeddedSynth& synth, bool connect,
                                            std::string& problem, bool& noServer);
  ~JackAudioOut() override;
  JackAudioOut(const JackAudioOut&) = delete;
  JackAudioOut& operator=(const JackAudioOut&) = delete;

  // Activates the client (the synthesizer's sample clock is anchored at the first cycle, at
  // the machine time of its first frame) and connects the ports when asked.
  bool Start(int64_t machineNowNs) override;
  void Stop() override;
  std::string Problem() const override { return problem_; }

  std::string ClientName() const;
  uint32_t PeriodFrames() const;
  // The server shut down under the running client.
  bool ServerGone() const { return serverGone_.load(std::memory_order_acquire); }
  // Set before Start: the output `maker` makes (SDL's) takes over the synthesizer when the
  // server goes away while the music plays, so that it goes on sounding.
  void SetFallback(AudioOutputMaker maker, AudioOutOptions options);
  // The fallback has taken over (diagnostics, tests).
  bool OnFallback() const { return onFallback_.load(std::memory_order_acquire); }

 private:
  struct Client;
  JackAudioOut(EmbeddedSynth& synth, bool connect);
  static int ProcessCallback(uint32_t frames, void* self);
  static void ShutdownCallback(void* self);
  void Process(uint32_t frames);
  void ConnectToPlayback();
  void Close();
  // The watcher's thread: waits for the server to go, then hands the synthesizer to the
  // fallback once no process callback can touch it any more.
  void Watch();
  void StopWatching();

  EmbeddedSynth& synth_;
  bool connect_ = true;
  std::unique_ptr<Client> client_;
  std::string problem_;
  int64_t machineMinusJackNs_ = 0;  // machine time = JACK's microsecond clock x 1000 + this
  std::atomic<bool> active_{false};
  std::atomic<bool> serverGone_{false};

  AudioOutputMaker fallbackMaker_;
  AudioOutOptions fallbackOptions_;
  std::unique_ptr<AudioOutput> fallback_;  // the watcher's until it is joined
  int64_t machineMinusMonotonicNs_ = 0;
  std::thread watcher_;
  std::atomic<uint32_t> wakeWord_{0};  // moved on by the shutdown and by Stop
  std::atomic<bool> stopWatching_{false};
  std::atomic<bool> onFallback_{false};
  // The hand-over without a lock: the callback marks itself in, then looks whether the
  // synthesizer was handed over; the watcher marks the hand-over, then waits for the callback
  // to be out. In the one order of these sequentially consistent operations, either the
  // callback sees the hand-over (and leaves the synthesizer alone) or the watcher sees it in.
  std::atomic<bool> inProcess_{false};
  std::atomic<bool> handedOver_{false};

  // The process callback's alone.
  bool anchored_ = false;
  uint32_t nextCycleStart_ = 0;  // JACK's frame counter where the next cycle should begin
  uint32_t lastFrames_ = 0;
  int64_t cycleFrame_ = 0;        // this cycle's start, unwrapped from JACK's 32-bit counter
  int64_t anchorFrame_ = 0;       // the first cycle's start ...
  int64_t anchorSynthFrame_ = 0;  // ... and the synthesizer's frame rendered there
  float interleaved_[2 * kSliceFrames] = {};
};

// The maker for NOTEWRIGHT_AUDIO `setting`: JACK when asked for or left to choose (auto) and a
// server answers; else `fallback`'s output (SDL's). Asked for JACK by name without a usable
// server, or given a value it cannot read, the output's Problem() says so once; auto without a
// server says nothing (a server that answers but cannot be used is said in both).
AudioOutputMaker ChooseAudioOutput(const std::string& setting, AudioOutputMaker fallback);

}  // namespace pc
