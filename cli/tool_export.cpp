#include "cli/midi_export.h"
#include "cli/output_file.h"
#include "cli/song_source.h"
#include "cli/tools.h"

namespace cli {

int RunExport(const std::vector<std::string>& arguments) {
  ToolOptions options;
  if (int status = ParseOrExit("export", arguments, kPlaybackOptions | kRawOption, 2, options);
      status >= 0) {
    return status;
  }
  RunRecord record;
  if (int status = PlayOffline("export", options, record); status >= 0) return status;
  // A run that ends in an illegal jump is a failure: it leaves no file behind.
  if (record.end == RunEnd::IllegalJump) return Complain("export", kIllegalJumpText, kExitRefused);

  OutputFile out;
  std::string error;
  if (!out.Open(options.files[1], error)) return Complain("export", error, kExitRefused);
  if (options.raw) {
    out.Write(RawLog(record.bytes));
  } else {
    std::string title = Trimmed(std::string_view(
        reinterpret_cast<const char*>(record.header.title()), ::song::header::kTitleSize));
    std::vector<uint8_t> midi =
        StandardMidiFile(SplitMessages(record.bytes), record.endInterrupt, title);
    out.Write(midi.data(), midi.size());
  }
  if (!out.Commit(error)) return Complain("export", error, kExitRefused);
  return kExitOk;
}

}  // namespace cli
