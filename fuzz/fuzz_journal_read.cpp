// libFuzzer target: the editor's journal reader. Arbitrary bytes go to ReadJournal, as they are
// and once more with every record's length fitted and its check made right (groups' inner
// records too), so that forged values reach the rules behind the checks. Whatever it restores
// must be a soundtrack the file check accepts (recovery saves it, and a later load must take
// it), read no byte outside the input, and be what the whole records it says it used give again
// on their own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "editor/session/journal_format.h"
#include "song/file_check.h"
#include "song/pattern_codec.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

uint32_t Fnv1a(const uint8_t* bytes, size_t count) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

// Fits each record's length into what is left and writes its right check.
void Seal(uint8_t* bytes, size_t count, int depth) {
  size_t at = 0;
  while (count - at >= 9) {
    uint8_t* record = bytes + at;
    size_t length = size_t(record[1]) | size_t(record[2]) << 8 | size_t(record[3]) << 16 |
                    size_t(record[4]) << 24;
    if (length > count - at - 9) length = count - at - 9;
    PutU32(record + 1, uint32_t(length));
    if (record[0] == uint8_t(editor::JournalRecord::Group) && depth < 2)
      Seal(record + 5, length, depth + 1);
    PutU32(record + 5 + length, Fnv1a(record, 5 + length));
    at += 9 + length;
  }
}

void Check(std::span<const uint8_t> journal) {
  size_t size = journal.size();
  editor::JournalContents contents = editor::ReadJournal(journal);
  Require(contents.usedBytes <= size);
  Require(contents.damaged == (contents.usedBytes < size) || !contents.valid);
  if (!contents.valid) return;

  const editor::SongSnapshot& song = contents.song;
  size_t count = song.header.patternCount();
  Require(song.patterns.size() == count * song::pattern::kBlockBytes);

  // The soundtrack file a recovery writes, checked as a load checks it, and expanded back.
  std::vector<uint8_t> file = editor::RecoveredSoundtrackFile(song);
  song::FileScan scan = song::ScanSoundtrackFile(file);
  Require(scan.problem == song::FileProblem::None);
  Require(size_t(scan.patternCount) == count);
  std::vector<uint8_t> expanded(song::pattern::kBlockBytes);
  for (size_t p = 0; p < count; ++p) {
    song::PatternExpansion expansion = song::ExpandPattern(
        std::span<const uint8_t>(file).subspan(scan.patternOffset[p]),
        std::span<uint8_t, song::pattern::kBlockBytes>(expanded.data(), expanded.size()));
    Require(expansion.complete);
    Require(std::memcmp(expanded.data(), song.patterns.data() + p * song::pattern::kBlockBytes,
                        expanded.size()) == 0);
  }

  // The records it used, read on their own, give the same soundtrack and no damage.
  editor::JournalContents again = editor::ReadJournal(journal.first(contents.usedBytes));
  Require(!again.damaged && again.valid && again.records == contents.records);
  Require(again.song.header.bytes == song.header.bytes && again.song.patterns == song.patterns);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(std::span<const uint8_t>(data, size));
  if (size > editor::kJournalMagicBytes) {
    std::vector<uint8_t> sealed(data, data + size);
    Seal(sealed.data() + editor::kJournalMagicBytes, size - editor::kJournalMagicBytes, 0);
    Check(sealed);
  }
  return 0;
}
