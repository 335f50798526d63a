/*
 * Creates the empty song and grows it one pattern block at a time. NewSong releases the blocks
 * listed below the header's pattern count, so count and table must agree; AllocatePattern keeps
 * them in step by storing the segment before it raises the count. File names are held blank-padded
 * and trimmed only when DosName builds the name for DOS.
 */
#include "song/soundtrack.h"

#include <algorithm>
#include <cstdio>

#include "song/cell_encoding.h"

namespace song {

void FileName::SetBase(std::string_view base) {
  std::fill(text_.begin(), text_.begin() + kBaseSize, ' ');
  // A longer base is cut and a shorter one keeps the blanks from the fill, so "SONG" becomes "SONG
  // .TRK".
  std::copy_n(base.begin(), std::min<size_t>(base.size(), kBaseSize), text_.begin());
  std::copy(kExtension.begin(), kExtension.end(), text_.begin() + kBaseSize);
  text_[kSize - 1] = 0;
}

std::array<char, FileName::kSize> FileName::DosName() const {
  std::array<char, kSize> name{};
  std::string_view base = Base();
  // Turns the last non-blank index into a length: "SONG    " finds 3, so 4 characters are copied
  // and the extension starts at index 4. An all-blank base gives length 0 and the name ".TRK".
  size_t length = base.find_last_not_of(' ');
  length = length == std::string_view::npos ? 0 : length + 1;
  std::copy_n(base.begin(), length, name.begin());
  std::copy(kExtension.begin(), kExtension.end(), name.begin() + length);
  return name;
}

void SetToday(SongHeader& header, pc::DosCaller& dos) {
  pc::DosResult result = pc::dos::GetDate(dos);
  if (result.carry) return;
  pc::dos::DosDate date = pc::dos::DateOf(result);
  header.setYear(uint16_t(date.year));
  header.month() = uint8_t(date.month);
  header.day() = uint8_t(date.day);
}

void NewSong(Soundtrack& song, pc::DosCaller& dos, const NewSongHooks& hooks) {
  if (hooks.stopPlayback) hooks.stopPlayback();

  SongHeader& header = song.header;
  // The count cannot exceed 64 (loads are checked), but the table must never be read past.
  int count = std::min<int>(header.patternCount(), kPatterns);
  for (int p = 0; p < count; ++p) {
    // A refusal changes nothing we could act on.
    pc::dos::Release(dos, song.patternTable[p]);
    song.patternTable[p] = 0;
  }

  for (int p = 0; p < kPatterns; ++p) {
    char name[header::kPatternNameSize + 1];
    // The extra byte takes snprintf's terminating zero, which the copy into the header leaves out.
    // Pattern 10 is named "Pattern 0A".
    std::snprintf(name, sizeof name, "Pattern %02X      ", p);
    std::memcpy(header.patternName(p), name, header::kPatternNameSize);
    for (int t = 0; t < kTracks; ++t) SetTrackDefaults(header, p, t, kNewSongTrackDefaults);
  }
  std::memset(&header.orderEntry(0), 0, kOrderEntries);
  std::memset(&header.orderTranspose(0), 0, kOrderEntries);
  SongHeader::SetPadded(header.title(), header::kTitleSize, "Untitled");
  SongHeader::SetPadded(header.composer(), header::kComposerSize, "Unknown");
  song.fileName.SetBase("UNTITLED");
  SetToday(header, dos);
  header.reverbType() = 0;
  header.chorusType() = 0;
  header.patternCount() = 0;
  // Must follow the memset of the order list, which would wipe the stop mark.
  header.orderEntry(0) = kOrderStop;

  if (hooks.clearMutes) hooks.clearMutes();
  if (hooks.resetEditors) hooks.resetEditors();
}

PatternAllocation AllocatePattern(Soundtrack& song, pc::DosCaller& dos, pc::Memory& memory) {
  PatternAllocation result;
  int p = song.header.patternCount();
  if (p >= kPatterns) {
    result.failed = true;
    result.code = pc::kDosInsufficientMemory;
    return result;
  }
  pc::DosResult block = pc::dos::Allocate(dos, pattern::kBlockParagraphs);
  if (block.carry) {
    result.failed = true;
    result.code = block.ErrorCode();
    return result;
  }
  // DOS does not clear the memory it hands out.
  std::memset(memory.At(block.ax), 0, pattern::kBlockBytes);
  song.patternTable[p] = block.ax;
  song.header.patternCount() = uint8_t(p + 1);
  result.pattern = p;
  return result;
}

}  // namespace song
