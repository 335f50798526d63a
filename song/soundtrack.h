// The soundtrack in memory: the header block, the table of pattern blocks (DOS memory blocks in
// the machine's memory) and the current file name; creating the empty song and adding patterns.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "pc/dos_api/dos_calls.h"
#include "pc/memory.h"
#include "song/pattern_view.h"
#include "song/song_header.h"

namespace song {

using PatternTable = std::array<pc::Segment, kPatterns>;

// A failure flag and the DOS error code behind it.
struct DosStatus {
  bool failed = false;
  uint16_t code = 0;
};

// "BASE    .TRK" and a zero byte: the base is blank-padded to eight characters.
class FileName {
 public:
  static constexpr int kBaseSize = 8;
  static constexpr std::string_view kExtension = ".TRK";
  static constexpr int kSize = kBaseSize + 4 + 1;

  FileName() { SetBase("UNTITLED"); }

  // Takes the first eight characters of `base`, blank-padded.
  void SetBase(std::string_view base);
  std::string_view Base() const { return std::string_view(text_.data(), kBaseSize); }
  // The twelve characters with the padded base, as the info box shows them.
  std::string_view Text() const { return std::string_view(text_.data(), kSize - 1); }
  const char* CStr() const { return text_.data(); }
  // The name DOS is asked for: the base without its trailing blanks, then ".TRK", zero-ended.
  std::array<char, kSize> DosName() const;

 private:
  std::array<char, kSize> text_{};
};

struct Soundtrack {
  // A fresh program holds the magic in its header; the editor never writes it again, and a
  // load replaces it with the file's.
  Soundtrack() { std::memcpy(header.magic(), kMagicText.data(), header::kMagicSize); }

  SongHeader header;
  PatternTable patternTable{};
  FileName fileName;

  // Pattern `p` (below patternCount) in the machine's memory.
  PatternView Pattern(pc::Memory& memory, int p) const {
    return PatternView(memory.At(patternTable[p]));
  }
  ConstPatternView Pattern(const pc::Memory& memory, int p) const {
    return ConstPatternView(memory.At(patternTable[p]));
  }
};

// What NewSong asks of the other layers: stop the player and release the preview note, clear
// the player's mute flags, reset the editors' cursors and octave.
struct NewSongHooks {
  std::function<void()> stopPlayback;
  std::function<void()> clearMutes;
  std::function<void()> resetEditors;
};

// Resets the soundtrack to the empty song and gives its pattern blocks back to DOS. Leaves the
// magic, the saved modes and the reserved bytes as they are. Cannot fail.
void NewSong(Soundtrack& song, pc::DosCaller& dos, const NewSongHooks& hooks);

// Sets the header's date to today's (DOS 2Ah); a refused request leaves the old date.
void SetToday(SongHeader& header, pc::DosCaller& dos);

struct PatternAllocation {
  bool failed = false;
  uint16_t code = 0;
  int pattern = -1;  // the new pattern's number
};

// Obtains a zero-filled block for pattern `patternCount` and counts it. A refusal went through
// the caller's guard (normally fatal there); when the guard returns, nothing has changed. With
// 64 patterns already, nothing is requested and the call fails with "insufficient memory".
PatternAllocation AllocatePattern(Soundtrack& song, pc::DosCaller& dos, pc::Memory& memory);

}  // namespace song
