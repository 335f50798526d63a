#include "editor/session/journal_format.h"

#include <cstring>
#include <optional>

#include "song/file_check.h"
#include "song/pattern_codec.h"

namespace editor {

namespace {

constexpr size_t kRecordFrame = 1 + 4 + 4;  // kind, length, check
constexpr size_t kBaseFixed = 1 + song::FileName::kBaseSize + song::header::kSize;

uint32_t Fnv1a(std::span<const uint8_t> bytes, uint32_t hash = 2166136261u) {
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 16777619u;
  return hash;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Record {
  JournalRecord kind;
  std::span<const uint8_t> payload;
  size_t size;  // framed
};

// The whole, checked record at the start of `bytes`; none when it is cut off or fails its check.
std::optional<Record> ParseRecord(std::span<const uint8_t> bytes) {
  if (bytes.size() < kRecordFrame) return std::nullopt;
  const uint8_t* p = bytes.data();
  size_t length = GetU32(p + 1);
  if (length > bytes.size() - kRecordFrame) return std::nullopt;
  if (Fnv1a(bytes.first(5 + length)) != GetU32(p + 5 + length)) return std::nullopt;
  return Record{JournalRecord(p[0]), bytes.subspan(5, length), kRecordFrame + length};
}

bool HeaderFits(const song::SongHeader& header) {
  return song::CheckSoundtrackHeader(header) == song::FileProblem::None;
}

int PatternCount(const SongSnapshot& song) {
  return int(song.patterns.size() / song::pattern::kBlockBytes);
}

bool ApplyBase(JournalContents& contents, std::span<const uint8_t> payload) {
  if (payload.size() < kBaseFixed) return false;
  const uint8_t* p = payload.data();
  song::SongHeader header;
  std::memcpy(header.bytes.data(), p + 1 + song::FileName::kBaseSize, song::header::kSize);
  size_t patterns = header.patternCount();
  if (!HeaderFits(header) || payload.size() != kBaseFixed + patterns * song::pattern::kBlockBytes) {
    return false;
  }
  SongSnapshot& song = contents.song;
  song.header = header;
  song.patterns.assign(payload.begin() + long(kBaseFixed), payload.end());
  song.fileName.SetBase(
      std::string(reinterpret_cast<const char*>(p + 1), song::FileName::kBaseSize));
  contents.clean = p[0] != 0;
  contents.valid = true;
  return true;
}

// `checkHeader`: the header's rules hold after it, or nothing of it is applied. Inside a group
// they are checked once, after the group's last record.
bool ApplyChanges(JournalContents& contents, std::span<const uint8_t> payload, bool checkHeader) {
  SongSnapshot& song = contents.song;
  if (!contents.valid || payload.size() % 4 != 0) return false;
  int count = PatternCount(song);
  // Checked whole before any of it is applied: a record is taken entirely or not at all.
  for (size_t i = 0; i < payload.size(); i += 4) {
    uint8_t block = payload[i];
    size_t offset = size_t(payload[i + 1]) | size_t(payload[i + 2]) << 8;
    size_t limit =
        block == kHeaderBlock ? size_t(song::header::kSize) : size_t(song::pattern::kBlockBytes);
    if ((block != kHeaderBlock && block >= count) || offset >= limit) return false;
    if (block == kHeaderBlock && offset == size_t(song::header::kPatternCount)) return false;
  }
  // The bytes as they were, so that a record breaking the header's rules is taken back whole.
  struct Before {
    uint8_t* byte;
    uint8_t value;
  };
  std::vector<Before> before;
  before.reserve(payload.size() / 4);
  bool header = false;
  for (size_t i = 0; i < payload.size(); i += 4) {
    uint8_t block = payload[i];
    size_t offset = size_t(payload[i + 1]) | size_t(payload[i + 2]) << 8;
    header = header || block == kHeaderBlock;
    uint8_t* byte = block == kHeaderBlock
                        ? &song.header.bytes[offset]
                        : &song.patterns[size_t(block) * song::pattern::kBlockBytes + offset];
    before.push_back({byte, *byte});
    *byte = payload[i + 3];
  }
  if (checkHeader && header && !HeaderFits(song.header)) {
    for (auto at = before.rbegin(); at != before.rend(); ++at) *at->byte = at->value;
    return false;
  }
  contents.clean = false;
  return true;
}

bool ApplyAllocated(JournalContents& contents, std::span<const uint8_t> payload) {
  SongSnapshot& song = contents.song;
  int count = PatternCount(song);
  if (!contents.valid || payload.size() != 1 || payload[0] != count || count >= song::kPatterns)
    return false;
  song.patterns.resize(song.patterns.size() + song::pattern::kBlockBytes, 0);
  song.header.patternCount() = uint8_t(count + 1);
  contents.clean = false;
  return true;
}

bool ApplyReleased(JournalContents& contents, std::span<const uint8_t> payload, bool checkHeader) {
  SongSnapshot& song = contents.song;
  int count = PatternCount(song);
  if (!contents.valid || payload.size() != 1 || count == 0 || payload[0] != count - 1) return false;
  song.header.patternCount() = uint8_t(count - 1);
  // The order list may not name the pattern given back.
  if (checkHeader && !HeaderFits(song.header)) {
    song.header.patternCount() = uint8_t(count);
    return false;
  }
  song.patterns.resize(song.patterns.size() - song::pattern::kBlockBytes);
  contents.clean = false;
  return true;
}

bool ApplyRecord(JournalContents& contents, const Record& record, bool checkHeader);

// A group's records are applied to a copy, which replaces the contents only when every record
// fits and the header's rules hold after the last one.
bool ApplyGroup(JournalContents& contents, std::span<const uint8_t> payload) {
  if (!contents.valid || payload.empty()) return false;
  JournalContents trial = contents;
  while (!payload.empty()) {
    std::optional<Record> inner = ParseRecord(payload);
    if (!inner || inner->kind == JournalRecord::Base || inner->kind == JournalRecord::Group)
      return false;
    if (!ApplyRecord(trial, *inner, false)) return false;
    payload = payload.subspan(inner->size);
  }
  if (!HeaderFits(trial.song.header)) return false;
  contents = std::move(trial);
  return true;
}

// Applies one record to `contents`; false when the record makes no sense for the soundtrack
// built so far, or would leave one the file check refuses (the journal is damaged there).
bool ApplyRecord(JournalContents& contents, const Record& record, bool checkHeader) {
  switch (record.kind) {
    case JournalRecord::Base:
      return ApplyBase(contents, record.payload);
    case JournalRecord::Changes:
      return ApplyChanges(contents, record.payload, checkHeader);
    case JournalRecord::Allocated:
      // A new pattern breaks no rule of the header: the order list only gains a pattern.
      return ApplyAllocated(contents, record.payload);
    case JournalRecord::Released:
      return ApplyReleased(contents, record.payload, checkHeader);
    case JournalRecord::Group:
      return ApplyGroup(contents, record.payload);
  }
  return false;
}

}  // namespace

void AppendJournalRecord(std::vector<uint8_t>& out, JournalRecord kind,
                         std::span<const uint8_t> payload) {
  size_t start = out.size();
  out.push_back(uint8_t(kind));
  PutU32(out, uint32_t(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  uint32_t check = Fnv1a(std::span<const uint8_t>(out.data() + start, out.size() - start));
  PutU32(out, check);
}

void AppendJournalBase(std::vector<uint8_t>& out, const SongSnapshot& song, bool clean) {
  std::vector<uint8_t> payload;
  payload.reserve(kBaseFixed + song.patterns.size());
  payload.push_back(clean ? 1 : 0);
  std::string_view base = song.fileName.Base();
  payload.insert(payload.end(), base.begin(), base.end());
  payload.insert(payload.end(), song.header.bytes.begin(), song.header.bytes.end());
  payload.insert(payload.end(), song.patterns.begin(), song.patterns.end());
  AppendJournalRecord(out, JournalRecord::Base, payload);
}

void AppendJournalChange(std::vector<uint8_t>& payload, const SongPlace& place, uint8_t value) {
  payload.push_back(place.block == SongPlace::kHeader ? kHeaderBlock : uint8_t(place.block));
  payload.push_back(uint8_t(place.offset));
  payload.push_back(uint8_t(place.offset >> 8));
  payload.push_back(value);
}

namespace {

// A version-1 writer put an action of several records down as separate records: a new pattern
// as the order change and then the allocation, its undo as the release and then the order
// change. Their first record alone breaks the order list; taken with the next one or two it does
// not. So a record that breaks only the header's rules is taken with the records right after
// it when, together, they end in a header that keeps them; a cut between them gives neither.
constexpr int kJoinedRecords = 3;

size_t ApplyJoined(JournalContents& contents, std::span<const uint8_t> rest) {
  JournalContents trial = contents;
  size_t used = 0;
  for (int joined = 0; joined < kJoinedRecords; ++joined) {
    std::optional<Record> record = ParseRecord(rest.subspan(used));
    if (!record || record->kind == JournalRecord::Base || record->kind == JournalRecord::Group)
      return 0;
    if (!ApplyRecord(trial, *record, false)) return 0;
    used += record->size;
    if (HeaderFits(trial.song.header)) {
      contents = std::move(trial);
      return used;
    }
  }
  return 0;
}

}  // namespace

JournalContents ReadJournal(std::span<const uint8_t> journal) {
  JournalContents contents;
  constexpr size_t kFamily = sizeof kJournalMagicFamily - 1;
  if (journal.size() < kJournalMagicBytes ||
      std::memcmp(journal.data(), kJournalMagic, kJournalMagicBytes) != 0) {
    contents.newer = journal.size() >= kJournalMagicBytes &&
                     std::memcmp(journal.data(), kJournalMagicFamily, kFamily) == 0;
    contents.damaged = !journal.empty() && !contents.newer;
    return contents;
  }
  size_t at = kJournalMagicBytes;
  while (at < journal.size()) {
    std::optional<Record> record = ParseRecord(journal.subspan(at));
    if (!record) break;
    // The first record must be the base: without one nothing else has a song to change.
    if (contents.records == 0 && record->kind != JournalRecord::Base) break;
    // A record that does not fit the soundtrack built so far ends the journal there, as a cut
    // would; nothing of it is kept.
    if (ApplyRecord(contents, *record, true)) {
      at += record->size;
    } else if (size_t used = contents.valid ? ApplyJoined(contents, journal.subspan(at)) : 0) {
      at += used;
    } else {
      break;
    }
    ++contents.records;
  }
  contents.usedBytes = at;
  contents.damaged = at < journal.size();
  return contents;
}

std::vector<uint8_t> RecoveredSoundtrackFile(const SongSnapshot& song) {
  std::vector<uint8_t> file(song.header.bytes.begin(), song.header.bytes.end());
  std::vector<uint8_t> code(song::kMaxPatternCodeBytes);
  size_t count = song.patterns.size() / song::pattern::kBlockBytes;
  for (size_t p = 0; p < count; ++p) {
    std::span<const uint8_t, song::pattern::kBlockBytes> block(
        song.patterns.data() + p * song::pattern::kBlockBytes, song::pattern::kBlockBytes);
    size_t length =
        song::CompressPattern(block, std::span<uint8_t, song::kMaxPatternCodeBytes>(code));
    file.insert(file.end(), code.begin(), code.begin() + long(length));
  }
  return file;
}

}  // namespace editor
