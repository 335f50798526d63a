#include <optional>

#include "cli/gm_from_mt32.h"
#include "cli/midi_export.h"
#include "cli/output_file.h"
#include "cli/song_source.h"
#include "cli/tools.h"
#include "pc/machine.h"

namespace cli {
namespace {

// Where the track's length stands in a Standard MIDI File.
constexpr uint64_t kTrackLengthOffset = 18;

// The exported form made as the MPU-401 takes each byte, without a log of the run in between.
// A MIDI file's timing needs the start speed, known once the first row has played: until the
// track is started the bytes wait.
class ExportStream final : public pc::MidiByteSink {
 public:
  explicit ExportStream(bool raw) : raw_(raw) {}
  void Attach(const pc::Machine& machine) { machine_ = &machine; }

  void Byte(uint8_t value) override {
    if (midi_) {
      if (!midi_->TakesData(value)) midi_->OtherByte(machine_->InterruptCount(), value);
      return;
    }
    EarlyByte(value);
  }

  bool Started() const { return raw_ || midi_; }
  // The track's name and timing; returns what precedes the track in the file, for a track of
  // `trackBytes` bytes.
  std::vector<uint8_t> StartTrack(std::string_view title, const MidiTiming& timing,
                                  uint64_t trackBytes) {
    midi_.emplace(title, timing);
    for (const pc::MidiLogEntry& entry : early_) midi_->Byte(entry.interrupt, entry.value);
    early_ = {};
    return midi_->Header(trackBytes);
  }
  void Finish(uint64_t endInterrupt) {
    if (raw_) {
      rawLog_.Finish();
      return;
    }
    midi_->Finish(endInterrupt);
  }
  // What was made since the last Clear.
  std::string_view Pending() const {
    if (raw_) return rawLog_.Pending();
    return {reinterpret_cast<const char*>(midi_->Pending().data()), midi_->Pending().size()};
  }
  void Clear() {
    if (raw_) {
      rawLog_.Clear();
    } else {
      midi_->Clear();
    }
  }
  uint64_t TrackBytes() const { return midi_ ? midi_->TrackBytes() : 0; }

 private:
  // Before the track is started, and the raw log's; kept out of Byte, so that a MIDI track's
  // bytes take a path that saves no registers.
  [[gnu::noinline]] void EarlyByte(uint8_t value) {
    const uint64_t interrupt = machine_->InterruptCount();
    if (raw_) {
      rawLog_.Take({interrupt, value});
    } else {
      early_.push_back({interrupt, value});
    }
  }

  const bool raw_;
  const pc::Machine* machine_ = nullptr;
  RawLogWriter rawLog_;
  std::optional<MidiFileWriter> midi_;
  std::vector<pc::MidiLogEntry> early_;
};

// One run of the song into the exported form, written to `out` as the song plays (null: only
// made and counted). A MIDI file's header says `trackBytes`. Returns -1 with the run's
// `summary` and the length of the track it made in `made`, or the exit status (said). A failed
// write stops the run at once; Commit reports it.
int ExportPass(const ToolOptions& options, const std::vector<uint8_t>& file, OutputFile* out,
               uint64_t trackBytes, RunSummary& summary, uint64_t& made) {
  ExportStream stream(options.raw);
  GmFromMt32 mapped(stream);
  OfflineRun run(options.gmFromMt32 ? static_cast<pc::MidiByteSink&>(mapped) : stream);
  stream.Attach(run.Machine());
  if (options.gmFromMt32) mapped.Start();
  if (int status = StartOffline("export", options, file, run); status >= 0) return status;
  if (options.gmFromMt32 && !NamesMt32Timbres(run.Summary().header, options.run.gm)) {
    return UsageError("export",
                      "--gm-from-mt32 wants a soundtrack saved for the MT-32 "
                      "that selects programs as General MIDI");
  }
  auto write = [&](std::string_view bytes) {
    if (out) out->Write(bytes.data(), bytes.size());
  };
  for (bool more = true; more;) {
    more = run.Advance();
    if (!stream.Started()) {
      // The first slice has played the first row: the start speed is known.
      const RunSummary& start = run.Summary();
      std::string title = Trimmed(std::string_view(
          reinterpret_cast<const char*>(start.header.title()), ::song::header::kTitleSize));
      // The musical form puts the first row on tick 0, the exact one keeps interrupt 0 there.
      std::vector<uint8_t> header = stream.StartTrack(
          title,
          options.exact ? ExactTiming() : MusicalTiming(start.startSpeed, start.firstRowInterrupt),
          trackBytes);
      write({reinterpret_cast<const char*>(header.data()), header.size()});
    }
    if (!more) stream.Finish(run.Summary().endInterrupt);
    write(stream.Pending());
    made = stream.TrackBytes();
    stream.Clear();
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
  if (int status =
          ParseOrExit("export", arguments,
                      kPlaybackOptions | kRawOption | kExactOption | kGmFromMt32Option, 2, options);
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
