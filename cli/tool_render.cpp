#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cli/output_file.h"
#include "cli/progress_bar.h"
#include "cli/tools.h"
#include "cli/wav_writer.h"
#include "pc/host/console.h"
#include "pc/sound/synth/offline_renderer.h"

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

}  // namespace

int RunRender(const std::vector<std::string>& arguments) {
  ToolOptions options;
  if (int status = ParseOrExit("render", arguments, kPlaybackOptions | kRateOption, 2, options);
      status >= 0) {
    return status;
  }
  // The output is checked first: it must not be the soundtrack itself.
  OutputFile out;
  std::string error;
  if (int status = out.Open(options.files[1], pc::IdentityOf(options.files[0]), error)) {
    return Complain("render", error, status);
  }
  RunRecord record;
  if (int status = PlayOffline("render", options, record); status >= 0) return status;
  if (record.end == RunEnd::IllegalJump) return IllegalJump("render", options, record);

  pc::SynthOptions synthOptions;
  if (const char* font = std::getenv("NOTEWRIGHT_SOUNDFONT")) synthOptions.soundFont = font;
  synthOptions.sampleRateHz = options.rateHz;
  pc::OfflineRenderer renderer(synthOptions);
  if (!renderer.Ready()) return Complain("render", renderer.Error(), kExitRefused);
  int64_t lastNs = InterruptTimeNs(record.endInterrupt);
  for (const pc::MidiMessage& message : record.messages) {
    renderer.Add(message);
    lastNs = std::max(lastNs, message.timeNs);
  }
  const int64_t frames = renderer.Synth().FrameOf(lastNs);
  const int64_t tailWindow = std::max<int64_t>(1, renderer.Synth().FrameOf(kTailWindowNs));
  const int64_t longestTail = renderer.Synth().FrameOf(kLongestTailNs);
  if (frames + longestTail > WavWriter::kMaxFrames) {
    return Complain("render", "the music is too long for a WAV file", kExitRefused);
  }

  WavWriter wav(out, options.rateHz);
  {
    ProgressBar progress("Rendering");
    for (int64_t done = 0; done < frames;) {
      if (pc::InterruptRequested()) return Interrupted("render");
      // A full disk or a file-size limit stops the work at once.
      if (!out.Ok()) break;
      int64_t chunk = std::min(kChunkFrames, frames - done);
      wav.Append(renderer.Render(chunk));
      done += chunk;
      progress.Show(done, frames);
    }
    for (int64_t tail = 0; tail < longestTail; tail += tailWindow) {
      if (pc::InterruptRequested()) return Interrupted("render");
      if (!out.Ok()) break;
      std::vector<float> window = renderer.Render(tailWindow);
      wav.Append(window);
      if (Peak(window) < kTailFloor) break;
    }
  }
  wav.Finish();
  if (!out.Commit(error)) return Complain("render", error, kExitRefused);
  return kExitOk;
}

}  // namespace cli
