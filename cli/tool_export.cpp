#include <optional>

#include "cli/midi_export.h"
#include "cli/output_file.h"
#include "cli/song_source.h"
#include "cli/tools.h"

namespace cli {
namespace {

// Where the track's length stands in a Standard MIDI File.
constexpr uint64_t kTrackLengthOffset = 18;

// One run of the song into the exported form, written to `out` as the song plays (null: only
// made and counted). A MIDI file's header says `trackBytes`. Returns -1 with the run's
// `summary` and the length of the track it made in `made`, or the exit status (said). A failed
// write stops the run at once; Commit reports it.
int ExportPass(const ToolOptions& options, const std::vector<uint8_t>& file, OutputFile* out,
               uint64_t trackBytes, RunSummary& summary, uint64_t& made) {
  OfflineRun run(nullptr, true);
  if (int status = StartOffline("export", options, file, run); status >= 0) return status;
  auto write = [&](const void* data, size_t size) {
    if (out) out->Write(data, size);
  };
  RawLogWriter raw;
  MessageSplitter splitter;
  std::optional<MidiFileWriter> midi;
  auto add = [&](const LoggedMessage& message) { midi->Message(message); };
  for (bool more = true; more;) {
    more = run.Advance();
    if (options.raw) {
      raw.Feed(run.Bytes());
      if (!more) raw.Finish();
      write(raw.Pending().data(), raw.Pending().size());
      raw.Clear();
    } else {
      if (!midi) {
        // The first slice has played the first row: the start speed is known.
        const RunSummary& start = run.Summary();
        std::string title = Trimmed(std::string_view(
            reinterpret_cast<const char*>(start.header.title()), ::song::header::kTitleSize));
        midi.emplace(title, options.exact ? ExactTiming() : MusicalTiming(start.startSpeed));
        std::vector<uint8_t> header = midi->Header(trackBytes);
        write(header.data(), header.size());
      }
      splitter.Feed(run.Bytes(), add);
      if (!more) {
        splitter.Finish(add);
        midi->Finish(run.Summary().endInterrupt);
      }
      write(midi->Pending().data(), midi->Pending().size());
      made = midi->TrackBytes();
      midi->Clear();
    }
    run.Bytes().clear();
    // A full disk or a file-size limit stops the work at once.
    if (out && !out->Ok()) return -1;
  }
  summary = run.Summary();
  if (int status = CheckStopped("export", summary); status >= 0) return status;
  // A run that ends in an illegal jump is a failure: it leaves no file behind.
  if (summary.end == RunEnd::IllegalJump) return IllegalJump("export", options, summary);
  return -1;
}

}  // namespace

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
  std::vector<uint8_t> file;
  if (int status = ReadSong("export", options, file); status >= 0) return status;
  RunSummary summary;
  uint64_t trackBytes = 0;
  if (!out.Seekable()) {
    // A pipe or a device cannot go back to fill in the track's length, and must get nothing
    // from a run that fails: a first run, written nowhere, finds out both (the run is
    // deterministic).
    if (int status = ExportPass(options, file, nullptr, 0, summary, trackBytes); status >= 0) {
      return status;
    }
  }
  uint64_t made = 0;
  if (int status = ExportPass(options, file, &out, trackBytes, summary, made); status >= 0) {
    return status;
  }
  if (!options.raw && out.Seekable()) {
    const uint32_t length = uint32_t(made);
    const uint8_t bytes[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8),
                              uint8_t(length)};
    out.WriteAt(kTrackLengthOffset, bytes, sizeof bytes);
  }
  if (!out.Commit(error)) return Complain("export", error, kExitRefused);
  return kExitOk;
}

}  // namespace cli
