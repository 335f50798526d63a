#include "song/soundtrack_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "song/pattern_codec.h"

namespace song {
namespace {

// Reads ask for this much at a time; DOS counts in 16 bits.
constexpr uint16_t kReadChunkBytes = 0x8000;

DosStatus Failed(uint16_t code) {
  return DosStatus{true, code};
}

void Close(pc::DosCaller& dos, uint16_t handle, pc::DosResult* result = nullptr) {
  pc::DosResult closed = pc::dos::Close(dos, handle);
  if (result) *result = closed;
}

// One write request, with its count checked: a disk that fills up answers with fewer bytes and
// no error, and trusting the count would leave a cut-off file reported as saved. A short write
// shows the guard's " Write fault!".
DosStatus Write(pc::DosCaller& dos, uint16_t handle, const uint8_t* bytes, size_t count) {
  pc::DosResult written = pc::dos::Write(dos, handle, bytes, uint16_t(count));
  if (written.carry) return Failed(written.ErrorCode());
  if (written.ax != count) {
    dos.Failure(pc::kDosWriteFault);
    return Failed(pc::kDosWriteFault);
  }
  return DosStatus{};
}

DosStatus WriteFile(pc::DosCaller& dos, uint16_t handle, const SongHeader& header,
                    const Soundtrack& song, const pc::Memory& memory) {
  DosStatus status = Write(dos, handle, header.Data(), header::kSize);
  std::vector<uint8_t> code(kMaxPatternCodeBytes);
  int count = std::min<int>(header.patternCount(), kPatterns);
  for (int p = 0; p < count && !status.failed; ++p) {
    size_t length = CompressPattern(song.Pattern(memory, p).Bytes(),
                                    std::span<uint8_t, kMaxPatternCodeBytes>(code));
    status = Write(dos, handle, code.data(), length);
  }
  return status;
}

// The whole file, up to the largest size taken as a soundtrack and one byte more, which shows a
// file too large to be one.
DosStatus ReadFile(pc::DosCaller& dos, uint16_t handle, std::vector<uint8_t>& file) {
  file.resize(kMaxLoadedFileBytes + 1);
  size_t filled = 0;
  while (filled < file.size()) {
    auto chunk = uint16_t(std::min<size_t>(kReadChunkBytes, file.size() - filled));
    pc::DosResult read = pc::dos::Read(dos, handle, file.data() + filled, chunk);
    if (read.carry) return Failed(read.ErrorCode());
    if (read.ax == 0) break;
    filled += std::min<size_t>(read.ax, chunk);
  }
  file.resize(filled);
  return DosStatus{};
}

LoadResult DosFailed(uint16_t code) {
  LoadResult result;
  result.failed = true;
  result.status = LoadStatus::DosFailure;
  result.code = code;
  return result;
}

}  // namespace

DosStatus SaveSoundtrack(Soundtrack& song, const pc::Memory& memory, pc::DosCaller& dos,
                         const MidiMode& mode, const std::function<void()>& clearMutes) {
  // The header as it will be saved; the soundtrack takes it over only after a complete save.
  SongHeader saved = song.header;
  SetToday(saved, dos);
  saved.setSavedGmMode(mode.gmMode);
  saved.setSavedInstrumentSet(uint16_t(mode.instrumentSet));

  std::array<char, FileName::kSize> name = song.fileName.DosName();
  pc::DosResult created = pc::dos::Create(dos, name.data());  // normal attributes
  if (created.carry) return Failed(created.ErrorCode());
  uint16_t handle = created.ax;

  DosStatus status = WriteFile(dos, handle, saved, song, memory);
  pc::DosResult closed;
  Close(dos, handle, &closed);
  // The new contents replace the old file only at this close; its failure is the save's.
  if (!status.failed && closed.carry) status = Failed(closed.ErrorCode());
  if (status.failed) return status;

  song.header.setYear(saved.year());
  song.header.month() = saved.month();
  song.header.day() = saved.day();
  song.header.setSavedGmMode(saved.savedGmMode());
  song.header.setSavedInstrumentSet(saved.savedInstrumentSet());
  if (clearMutes) clearMutes();
  return status;
}

LoadResult LoadSoundtrack(Soundtrack& song, pc::Memory& memory, pc::DosCaller& dos,
                          const MidiMode& mode, std::string_view name, const NewSongHooks& hooks) {
  FileName fileName;
  fileName.SetBase(name);
  std::array<char, FileName::kSize> dosName = fileName.DosName();
  pc::DosResult opened = pc::dos::Open(dos, dosName.data(), pc::dos::Access::Read);
  if (opened.carry) return DosFailed(opened.ErrorCode());

  // All of the file first, in large requests, so that nothing in memory changes before the
  // file is known to be whole.
  std::vector<uint8_t> file;
  DosStatus read = ReadFile(dos, opened.ax, file);
  Close(dos, opened.ax);  // a read handle has nothing to lose at close
  if (read.failed) return DosFailed(read.code);

  LoadResult result = LoadSoundtrackBytes(song, memory, dos, mode, file, hooks);
  if (!result.failed) song.fileName = fileName;
  return result;
}

LoadResult LoadSoundtrackBytes(Soundtrack& song, pc::Memory& memory, pc::DosCaller& dos,
                               const MidiMode& mode, std::span<const uint8_t> file,
                               const NewSongHooks& hooks) {
  FileScan scan = ScanSoundtrackFile(file);
  if (scan.problem != FileProblem::None) {
    LoadResult result;
    result.failed = true;
    result.status = LoadStatus::Refused;
    result.problem = scan.problem;
    result.message = FileProblemText(scan.problem);
    return result;
  }

  NewSong(song, dos, hooks);
  std::memcpy(song.header.Data(), file.data(), header::kSize);
  // The count grows with each block obtained, so that a refused block leaves a soundtrack whose
  // count matches its table.
  song.header.patternCount() = 0;
  for (int p = 0; p < scan.patternCount; ++p) {
    PatternAllocation block = AllocatePattern(song, dos, memory);
    if (block.failed) {
      // Only a guard that lets memory failures return gets here: fall back to the empty song.
      NewSong(song, dos, hooks);
      return DosFailed(block.code);
    }
    ExpandPattern(file.subspan(scan.patternOffset[p]), song.Pattern(memory, p).Bytes());
  }

  LoadResult result;
  result.gmModeMatches = song.header.savedGmMode() == mode.gmMode;
  return result;
}

}  // namespace song
