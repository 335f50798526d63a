// Writes seed journals for the journal reader's fuzzer into the directory given: journals as the
// editor writes them (a base, changes, allocations, releases, groups), the version-1 form of a
// new pattern, and one cut inside a record.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/session/journal_format.h"

namespace {

using editor::JournalRecord;
using Bytes = std::vector<uint8_t>;

// A journal of the magic and one base record: `patterns` zeroed blocks, played in order 0, 1 and
// so on up to the stop entry. With 0 patterns the stop is the first entry.
Bytes Start(int patterns) {
  editor::SongSnapshot song;
  std::memcpy(song.header.magic(), song::kMagicText.data(), song::header::kMagicSize);
  song.header.patternCount() = uint8_t(patterns);
  for (int i = 0; i < patterns; ++i) song.header.orderEntry(i) = uint8_t(i);
  song.header.orderEntry(patterns) = song::kOrderStop;
  song.patterns.assign(size_t(patterns) * song::pattern::kBlockBytes, 0);
  Bytes journal(editor::kJournalMagic, editor::kJournalMagic + editor::kJournalMagicBytes);
  editor::AppendJournalBase(journal, song, false);
  return journal;
}

// Wraps a single byte change in a record of its own. `out` may be a journal or the payload of a
// group.
void Change(Bytes& out, int block, int offset, uint8_t value) {
  Bytes payload;
  editor::AppendJournalChange(payload, {block, offset}, value);
  editor::AppendJournalRecord(out, JournalRecord::Changes, payload);
}

void One(Bytes& out, JournalRecord kind, uint8_t pattern) {
  const uint8_t payload[] = {pattern};
  editor::AppendJournalRecord(out, kind, payload);
}

bool Write(const std::string& directory, const char* name, const Bytes& bytes) {
  std::string path = directory + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close comes first so that it happens even after a short write, and its result counts
  // because buffered bytes may reach the disk only then.
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  std::string directory = argv[1];
  const int order = song::header::kOrderEntry;
  const int header = editor::SongPlace::kHeader;

  Bytes empty = Start(0);
  Bytes edits = Start(2);
  // Sixteen separate records for block 1, offsets 128 to 143, with values 40 to 55.
  for (int row = 0; row < 16; ++row) Change(edits, 1, 128 + row, uint8_t(40 + row));
  Change(edits, header, song::header::kReverbType, 4);
  // Adding a pattern as one step: order entry 2, which held the stop, now names pattern 2, and the
  // pattern is allocated.
  Bytes group;
  Change(group, header, order + 2, 2);
  One(group, JournalRecord::Allocated, 2);
  editor::AppendJournalRecord(edits, JournalRecord::Group, group);
  // The same step taken back in reverse order: the pattern is released first, then the stop
  // returns to entry 2.
  Bytes undo;
  One(undo, JournalRecord::Released, 2);
  Change(undo, header, order + 2, song::kOrderStop);
  editor::AppendJournalRecord(edits, JournalRecord::Group, undo);

  // Here the order change, the allocation and the new pattern's first byte stand as separate
  // records, with no group around them.
  Bytes version1 = Start(1);
  Change(version1, header, order + 1, 1);
  One(version1, JournalRecord::Allocated, 1);
  Change(version1, 1, 300, 97);

  // A record ends with a 4-byte check, so dropping 5 bytes also takes the last byte of the final
  // group's payload. The records before it stay whole.
  Bytes cut(edits.begin(), edits.end() - 5);
  bool ok = Write(directory, "journal-empty", empty) && Write(directory, "journal-edits", edits) &&
            Write(directory, "journal-version1", version1) && Write(directory, "journal-cut", cut);
  if (!ok) std::perror(directory.c_str());
  return ok ? 0 : 1;
}
