#include "cli/midi_export.h"
#include "cli/output_file.h"
#include "cli/song_source.h"
#include "cli/tools.h"

namespace cli {

int RunExport(const std::vector<std::string>& arguments) {
  ToolOptions options;
  if (int status = ParseOrExit("export", arguments, kPlaybackOptions | kRawOption | kExactOption, 2,
                               options);
      status >= 0) {
    return status;
  }
  // The output is checked first: it must not be the soundtrack itself.
  OutputFile out;
  std::string error;
  if (int status = out.Open(options.files[1], pc::IdentityOf(options.files[0]), error)) {
    return Complain("export", error, status);
  }
  RunRecord record;
  if (int status = PlayOffline("export", options, record); status >= 0) return status;
  // A run that ends in an illegal jump is a failure: it leaves no file behind.
  if (record.end == RunEnd::IllegalJump) return IllegalJump("export", options, record);
  if (options.raw) {
    out.Write(RawLog(record.bytes));
  } else {
    std::string title = Trimmed(std::string_view(
        reinterpret_cast<const char*>(record.header.title()), ::song::header::kTitleSize));
    MidiTiming timing =
        options.exact ? ExactTiming() : MusicalTiming(record.startSpeed, record.endInterrupt);
    std::vector<uint8_t> midi =
        StandardMidiFile(SplitMessages(record.bytes), record.endInterrupt, title, timing);
    out.Write(midi.data(), midi.size());
  }
  if (!out.Commit(error)) return Complain("export", error, kExitRefused);
  return kExitOk;
}

}  // namespace cli
