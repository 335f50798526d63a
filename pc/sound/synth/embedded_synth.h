// The embedded synthesizer: FluidSynth in GS mode behind a MIDI sink, played by the audio
// callback (or the offline renderer) with every message placed at the sample frame of its
// timer tick.
//
// Threads: Send runs on the timer thread (or the main flow, both under the machine's interrupt
// lock); Render runs on the audio thread; Load may run on a loader thread. Only the thread
// that calls Render touches FluidSynth once loading is done.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "pc/midi.h"
#include "pc/sound/synth/gs_effects.h"
#include "pc/sound/synth/mt32_patch_map.h"
#include "pc/sound/synth/output_stage.h"
#include "pc/sound/synth/preset_map.h"
#include "pc/sound/synth/sound_fonts.h"
#include "pc/spsc_queue.h"

struct _fluid_hashtable_t;  // fluid_settings_t
struct _fluid_synth_t;

namespace pc {

class Sb16Mixer;

struct SynthOptions {
  // The .sf2 files to load instead of Debian's GM set with its GS add-on, colon-separated, the
  // first winning for a tone it has (NOTEWRIGHT_SOUNDFONT; SoundFontList).
  std::string soundFont;
  int sampleRateHz = 48000;
  // Between a tick's deadline and the moment its messages sound. Must cover the timer thread's
  // lateness plus one audio buffer, or messages arrive after their frame and play late.
  int64_t latencyNs = 50'000'000;
  // The music names MT-32 timbres and rhythm keys: every message goes through the MT-32 patch
  // map as it enters the synthesizer, which also takes the MT-32's bend range and reverb.
  bool mt32Timbres = false;
  // Threads that render the voices (FluidSynth's synth.cpu-cores): more than one for an offline
  // render; the audio callback keeps one, whose work is small and must never wait.
  int cpuCores = 1;
  // The samples of a tone are read from the SoundFont when a program change first selects it
  // (FluidSynth's dynamic sample loading) instead of all at the start: a render that uses a
  // dozen tones loads a dozen. Offline only: the reading happens where the change is applied.
  bool samplesWhenSelected = false;
};

class EmbeddedSynth : public MidiSink {
 public:
  // FluidSynth frames every parameter change at the start of one of its blocks.
  static constexpr int kBlockFrames = 64;
  static constexpr size_t kQueueCapacity = 4096;

  explicit EmbeddedSynth(SynthOptions options = {});
  ~EmbeddedSynth() override;
  EmbeddedSynth(const EmbeddedSynth&) = delete;
  EmbeddedSynth& operator=(const EmbeddedSynth&) = delete;

  // --- Loading the SoundFonts.
  // Starts loading on a thread of its own (once; later calls do nothing).
  void Load();
  // Loads on the calling thread unless a load is already under way or done; then waits for it.
  // True when the synthesizer is ready to play.
  bool WaitLoaded();
  bool Ready() const { return ready_.load(std::memory_order_acquire); }
  // Why the synthesizer cannot play ("" while it can or while loading runs).
  std::string Error() const;
  // The SoundFonts of the list that did not load, each with its reason, one a line, while the
  // others play ("" while loading runs or when all loaded).
  std::string Warnings() const;

  // --- MidiSink: the producer side. Never blocks, locks or allocates; a message that finds
  // the queue full is dropped and counted.
  void Send(const MidiMessage& message) override;
  // The same, telling whether the message found room.
  bool TrySend(const MidiMessage& message);
  // Every voice on every channel stops at the next block the audio side renders (the machine
  // is ending: decaying drums and released notes included).
  void Silence() override;
  uint64_t DroppedMessages() const { return dropped_.load(std::memory_order_relaxed); }

  // --- The consumer side: the audio thread.
  // Anchors the sample clock: the next frame rendered is the one of machine time `machineNowNs`
  // (frame = time x rate / 1e9, machine time 0 at frame 0). Call before the first Render.
  void StartClock(int64_t machineNowNs);
  // Renders interleaved stereo floats (L R L R ...) and applies every queued message whose
  // frame falls before the end of the block being rendered. Silence while not loaded.
  void Render(float* stereo, int frames);
  // The absolute frame of the next frame Render produces.
  // Safe from any thread (it is what the audio thread last finished).
  int64_t FramePosition() const { return published_.load(std::memory_order_acquire); }
  // The frame at which a message stamped `timeNs` is due.
  int64_t FrameOf(int64_t timeNs) const;
  // The frame at which `message` is due: its tick's frame, or at once for a prompt one.
  int64_t DueFrame(const MidiMessage& message) const;
  // Keeps the sample clock in step with machine time when the audio device's crystal runs a
  // little fast or slow (tens of parts per million are usual): called by the audio callback
  // with machine time now, before it renders. The frames the device has taken, set against
  // machine time, are smoothed over some seconds; when they drift two blocks from where they
  // started, messages are mapped one block later or earlier, so that the latency stays what it
  // was over hours instead of shrinking to nothing (late, jittering notes) or growing.
  void FollowClock(int64_t machineNowNs);
  // Blocks the message mapping has moved so far to follow the device (tests, diagnostics).
  int64_t ClockCorrectionFrames() const { return correctionFrames_; }

  // --- Sleeping while silent: the audio output's own thread asks, the senders wake it. The
  // synthesizer is quiet when it has sounded nothing for a second (no voice, its reverb's tail
  // gone) and every message sent has been applied.
  // The audio output's thread: true when the synthesizer is quiet and nothing has been sent
  // since; from then on every Send wakes WaitWhileAsleep. False: stay awake.
  bool TrySleep();
  // Blocks the calling thread (the one that TrySleep answered true) until a message is sent
  // or Wake is called.
  void WaitWhileAsleep();
  // Ends a sleep from outside (the output is stopping).
  void Wake();
  bool Asleep() const { return asleep_.load(std::memory_order_acquire); }

  // The output stage follows this chip's MIDI, master, gain, treble and bass registers. The
  // mixer must outlive the synthesizer (or be detached with nullptr).
  void AttachMixer(const Sb16Mixer* mixer) { mixer_.store(mixer, std::memory_order_release); }

  // Which tones the loaded SoundFonts hold (valid once Ready()).
  const PresetMap& Presets() const { return presets_; }

  int SampleRateHz() const { return options_.sampleRateHz; }
  int64_t LatencyNs() const { return options_.latencyNs; }

  // FluidSynth itself, for tests that read parameters back. Only from the rendering thread.
  _fluid_synth_t* Fluid() const { return synth_; }

 private:
  bool LoadFonts();
  void Apply(const MidiMessage& message);
  void ApplyMapped(const MidiMessage& message);
  void TakeMt32Defaults();
  void ApplyProgramChange(int channel, int program);
  void ApplySysEx(const MidiMessage& message);
  void RenderSynth(float* stereo, int frames);

  SynthOptions options_;
  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;

  // Frames in a row that came out as exact zeros with no voice sounding (audio thread only).
  int64_t silentFrames_ = 0;
  static constexpr int64_t kIdleAfterFrames = 48000;
  static constexpr float kQuietLevel = 1e-6f;
  std::thread loader_;
  std::atomic<bool> loadStarted_{false};
  std::atomic<bool> ready_{false};
  std::atomic<bool> loadDone_{false};
  std::string error_;     // written by the loader before loadDone_, read after it
  std::string warnings_;  // the same

  SpscQueue<MidiMessage, kQueueCapacity> queue_;
  std::atomic<uint64_t> dropped_{0};
  // The sleep's hand-shake: messages sent so far; the count the audio side had seen when it
  // last found itself quiet with the queue empty (-1: not quiet); the sleeper's flag and the
  // word it waits on.
  std::atomic<uint64_t> sent_{0};
  std::atomic<int64_t> quietAtSent_{-1};
  std::atomic<bool> asleep_{false};
  std::atomic<uint32_t> wakeWord_{0};
  // Called at the end of Render on the audio thread.
  void PublishQuiet(uint64_t sentBefore);
  std::atomic<bool> silenceRequested_{false};

  // Audio side only.
  int64_t position_ = 0;
  std::atomic<int64_t> published_{0};
  // FollowClock's state, on the audio thread only.
  int64_t correctionFrames_ = 0;
  int followed_ = 0;  // callbacks seen since the clock started
  double smoothedLeadFrames_ = 0;
  double baselineLeadFrames_ = 0;
  bool synthRunning_ = false;  // FluidSynth's block grid has been started at a block boundary
  PresetMap presets_;
  const Mt32PatchMap mt32Map_;
  std::array<uint8_t, 16> bankMsb_{};
  OutputStage output_;
  std::atomic<const Sb16Mixer*> mixer_{nullptr};
};

}  // namespace pc
