#include <algorithm>
#include <cstdlib>

#include "cli/output_file.h"
#include "cli/progress_bar.h"
#include "cli/tools.h"
#include "cli/wav_writer.h"
#include "pc/sound/synth/offline_renderer.h"

namespace cli {
namespace {

// After the last message: long enough for released notes and the reverb to fade.
constexpr int64_t kReleaseTailNs = 2'000'000'000;
constexpr int64_t kChunkFrames = 4800;

}  // namespace

int RunRender(const std::vector<std::string>& arguments) {
  ToolOptions options;
  if (int status = ParseOrExit("render", arguments, kPlaybackOptions | kRateOption, 2, options);
      status >= 0) {
    return status;
  }
  RunRecord record;
  if (int status = PlayOffline("render", options, record); status >= 0) return status;
  if (record.end == RunEnd::IllegalJump) return Complain("render", kIllegalJumpText, kExitRefused);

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
  const int64_t frames = renderer.Synth().FrameOf(lastNs + kReleaseTailNs);
  if (frames > WavWriter::kMaxFrames) {
    return Complain("render", "the music is too long for a WAV file", kExitRefused);
  }

  OutputFile out;
  std::string error;
  if (!out.Open(options.files[1], error)) return Complain("render", error, kExitRefused);
  WavWriter wav(out, options.rateHz);
  {
    ProgressBar progress("Rendering");
    for (int64_t done = 0; done < frames;) {
      int64_t chunk = std::min(kChunkFrames, frames - done);
      wav.Append(renderer.Render(chunk));
      done += chunk;
      progress.Show(done, frames);
    }
  }
  wav.Finish();
  if (!out.Commit(error)) return Complain("render", error, kExitRefused);
  return kExitOk;
}

}  // namespace cli
