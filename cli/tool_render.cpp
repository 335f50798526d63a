#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/output_file.h"
#include "cli/progress_bar.h"
#include "cli/tools.h"
#include "pc/host/host_session.h"
#include "pc/os/console.h"
#include "pc/sound/synth/offline_renderer.h"
#include "pc/sound/synth/wav_writer.h"

namespace cli {
namespace {

constexpr int64_t kChunkFrames = 4800;
// After the last message the released notes and the reverb ring on: the render goes on, one
// window at a time, until a whole window stays below the floor, well under anything audible
// and above the 16-bit file's own quantization; a note that never dies out is cut at the bound.
constexpr float kTailFloor = 1e-4f;  // -80 dBFS
constexpr int64_t kTailWindowNs = 50'000'000;
constexpr int64_t kLongestTailNs = 30'000'000'000;

float Peak(const std::vector<float>& samples) {
  float peak = 0;
  for (float sample : samples) peak = std::max(peak, std::fabs(sample));
  return peak;
}

// The time of the last message of a run, and nothing else kept.
class LastMessage : public pc::MidiSink {
 public:
  void Send(const pc::MidiMessage& message) override { ns = std::max(ns, message.timeNs); }
  int64_t ns = 0;
};

// The tool's output as the WAV writer writes it.
class WavInto : public pc::WavOutput {
 public:
  explicit WavInto(OutputFile& out) : out_(out) {}
  bool CanGoBack() const override { return out_.Seekable(); }
  void Write(const void* data, size_t size) override { out_.Write(data, size); }
  void WriteAt(uint64_t offset, const void* data, size_t size) override {
    out_.WriteAt(offset, data, size);
  }

 private:
  OutputFile& out_;
};

// A run's messages handed to the renderer as they are made.
class ToRenderer : public pc::MidiSink {
 public:
  explicit ToRenderer(pc::OfflineRenderer& renderer) : renderer_(renderer) {}
  void Send(const pc::MidiMessage& message) override { renderer_.Add(message); }

 private:
  pc::OfflineRenderer& renderer_;
};

// A gain in decibels as a factor of the samples.
float Factor(double decibels) {
  return float(std::pow(10.0, decibels / 20));
}

// One rendering of the run from a fresh synthesizer: the music up to its last message at
// `frames`, then the tail until a window stays below the floor. Each chunk goes to
// `take(samples)` times `gain`, which answers false to stop the work (a failed write). Returns
// -1 when the render went to its end, or the exit status (said).
template <typename Take>
int RenderRun(const ToolOptions& options, const std::vector<uint8_t>& file,
              pc::OfflineRenderer& renderer, int64_t frames, float gain, ProgressBar& progress,
              Take&& take) {
  const int64_t tailWindow = std::max<int64_t>(1, renderer.Synth().FrameOf(kTailWindowNs));
  const int64_t longestTail = renderer.Synth().FrameOf(kLongestTailNs);
  auto scaled = [gain](std::vector<float> samples) {
    if (gain != 1.0f) {
      for (float& sample : samples) sample *= gain;
    }
    return samples;
  };
  int64_t done = 0;
  // The chunks up to `limit`; false when the render is to stop.
  auto renderUpTo = [&](int64_t limit) {
    while (done < limit) {
      if (pc::InterruptRequested()) return false;
      int64_t chunk = std::min(kChunkFrames, limit - done);
      if (!take(scaled(renderer.Render(chunk)))) return false;
      done += chunk;
      progress.Show(done, frames);
    }
    return true;
  };
  ToRenderer feed(renderer);
  OfflineRun run(feed, false);
  if (int status = StartOffline("render", options, file, run); status >= 0) return status;
  bool going = true;
  for (bool more = true; more && going;) {
    more = run.Advance();
    // Every message still to come is at the run's time or later: a chunk is rendered once
    // every message its steps could hand over (up to a block past its end) is known.
    const int64_t known = renderer.Synth().FrameOf(run.NowNs()) - pc::EmbeddedSynth::kBlockFrames;
    const int64_t whole = std::min(known, frames) / kChunkFrames * kChunkFrames;
    going = renderUpTo(std::max(done, whole));
  }
  if (going) going = renderUpTo(frames);
  if (pc::InterruptRequested() || run.Summary().end == RunEnd::Interrupted) {
    return Interrupted("render");
  }
  for (int64_t tail = 0; going && tail < longestTail; tail += tailWindow) {
    if (pc::InterruptRequested()) return Interrupted("render");
    std::vector<float> window = scaled(renderer.Render(tailWindow));
    going = take(window);
    if (Peak(window) < kTailFloor) break;
  }
  return -1;
}

// --jobs, or one thread per core up to eight: FluidSynth hands the voices of every stretch
// between two messages round its threads and waits for the last, and past eight that costs
// more than the voices gain (a busy 32-track song on 15 cores here: 0.95 s on 6 to 8 threads,
// 1.5 s on 15; bench/cli/render_cores).
int RenderThreads(int jobs) {
  constexpr int kMostThreads = 8;
  if (jobs > 0) return jobs;
  return std::clamp(int(std::thread::hardware_concurrency()), 1, kMostThreads);
}

}  // namespace

int RunRender(const std::vector<std::string>& arguments) {
  ToolOptions options;
  if (int status =
          ParseOrExit("render", arguments,
                      kPlaybackOptions | kRateOption | kLoudnessOptions | kJobsOption, 2, options);
      status >= 0) {
    return status;
  }
  // The output is checked first: it must not be the soundtrack itself.
  OutputFile out;
  std::string error;
  if (int status = out.Open(options.files[1], pc::IdentityOf(options.files[0]), error)) {
    return Complain("render", error, status);
  }
  std::vector<uint8_t> file;
  if (int status = ReadSong("render", options, file); status >= 0) return status;
  // A first run, which keeps nothing, finds the music's length (for the progress bar and the
  // refusal of a file too long), and that it plays to an end: nothing is written otherwise.
  // The second, rendered as it plays, is the same (the run is deterministic).
  RunSummary record;
  LastMessage last;
  {
    OfflineRun run(last, false);
    if (int status = StartOffline("render", options, file, run); status >= 0) return status;
    while (run.Advance()) {
    }
    record = run.Summary();
  }
  if (int status = CheckStopped("render", record); status >= 0) return status;
  if (record.end == RunEnd::IllegalJump) return IllegalJump("render", options, record);

  // The SoundFont the player and the editor would sound with: the session's sound options.
  pc::SynthOptions synthOptions;
  synthOptions.soundFont = pc::SoundOptionsFromEnvironment().soundFont;
  synthOptions.sampleRateHz = options.rateHz;
  synthOptions.mt32Timbres = NamesMt32Timbres(record.header, options.run.gm);
  synthOptions.cpuCores = RenderThreads(options.jobs);
  synthOptions.samplesWhenSelected = true;
  std::optional<pc::OfflineRenderer> renderer(std::in_place, synthOptions);
  if (!renderer->Ready()) return Complain("render", renderer->Error(), kExitRefused);
  std::istringstream warnings(renderer->Synth().Warnings());
  for (std::string line; std::getline(warnings, line);) Complain("render", line, 0);
  const int64_t lastNs = std::max(InterruptTimeNs(record.endInterrupt), last.ns);
  const int64_t frames = renderer->Synth().FrameOf(lastNs);
  const int64_t longestTail = renderer->Synth().FrameOf(kLongestTailNs);
  if (frames + longestTail > pc::WavWriter::kMaxFrames) {
    return Complain("render", "the music is too long for a WAV file", kExitRefused);
  }

  float gain = Factor(options.gainDb);
  if (options.normalize) {
    // A first rendering, written nowhere, finds the peak; the one written, from a synthesizer
    // as fresh, is the same music (the run and the synthesizer are deterministic) brought to the
    // level asked for. One synthesizer at a time: each holds the SoundFonts.
    float peak = 0;
    ProgressBar progress("Measuring");
    if (int status = RenderRun(options, file, *renderer, frames, 1.0f, progress,
                               [&](const std::vector<float>& samples) {
                                 peak = std::max(peak, Peak(samples));
                                 return true;
                               });
        status >= 0) {
      return status;
    }
    // Silence stays silence.
    if (peak > 0) gain = Factor(options.peakDbfs) / peak;
    renderer.reset();
    renderer.emplace(synthOptions);
    if (!renderer->Ready()) return Complain("render", renderer->Error(), kExitRefused);
  }

  WavInto into(out);
  pc::WavWriter wav(into, options.rateHz);
  if (!wav.Ok()) return Complain("render", "cannot write a WAV file: " + wav.Error(), kExitRefused);
  {
    ProgressBar progress("Rendering");
    // A full disk or a file-size limit stops the work at once.
    if (int status = RenderRun(options, file, *renderer, frames, gain, progress,
                               [&](const std::vector<float>& samples) {
                                 if (!out.Ok()) return false;
                                 wav.Append(samples);
                                 return true;
                               });
        status >= 0) {
      return status;
    }
  }
  wav.Finish();
  if (!wav.Ok()) return Complain("render", "cannot write a WAV file: " + wav.Error(), kExitRefused);
  if (!out.Commit(error)) return Complain("render", error, kExitRefused);
  return kExitOk;
}

}  // namespace cli
