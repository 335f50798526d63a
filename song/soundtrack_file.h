// Saving the soundtrack to its .TRK file and loading one, through the program's DOS guard.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "pc/dos_api/dos_calls.h"
#include "pc/memory.h"
#include "song/file_check.h"
#include "song/midi_mode.h"
#include "song/soundtrack.h"

namespace song {

// Writes the header and every pattern to "BASE.TRK". The date, the saved modes and the cleared
// mutes are taken over only when the whole file was written; a failed save leaves the old file
// (the DOS layer replaces it only at a close after complete writes) and the soundtrack as they
// were. The guard has shown the error.
DosStatus SaveSoundtrack(Soundtrack& song, const pc::Memory& memory, pc::DosCaller& dos,
                         const MidiMode& mode, const std::function<void()>& clearMutes);

enum class LoadStatus {
  Loaded,
  DosFailure,  // the guard has shown its box; `code` holds the DOS error
  Refused,     // not a soundtrack or damaged: the caller shows `message`
};

struct LoadResult {
  bool failed = false;
  LoadStatus status = LoadStatus::Loaded;
  uint16_t code = 0;
  FileProblem problem = FileProblem::None;
  std::string_view message;   // the box text for a refused file
  bool gmModeMatches = true;  // the file's savedGmMode equals the running gmMode
};

// Replaces the soundtrack by the file "NAME.TRK" (`name` is the base, blank-padded or not).
// The whole file is read and checked first; a file that cannot be read or is refused leaves
// the soundtrack in memory untouched. Only then NewSong, and the blocks are allocated and filled.
LoadResult LoadSoundtrack(Soundtrack& song, pc::Memory& memory, pc::DosCaller& dos,
                          const MidiMode& mode, std::string_view name, const NewSongHooks& hooks);

// The same for a file already read into memory (the command-line tools read songs from any
// path): checked whole, then taken over. The file name is left to the caller.
LoadResult LoadSoundtrackBytes(Soundtrack& song, pc::Memory& memory, pc::DosCaller& dos,
                               const MidiMode& mode, std::span<const uint8_t> file,
                               const NewSongHooks& hooks);

}  // namespace song
