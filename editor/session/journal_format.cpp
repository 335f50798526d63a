#include "editor/session/journal_format.h"

#include <cstring>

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

// Applies one record to `contents`; false when the record makes no sense for the soundtrack
// built so far (the journal is damaged there).
bool Apply(JournalContents& contents, JournalRecord kind, std::span<const uint8_t> payload) {
  SongSnapshot& song = contents.song;
  int count = int(song.patterns.size() / song::pattern::kBlockBytes);
  switch (kind) {
    case JournalRecord::Base: {
      if (payload.size() < kBaseFixed) return false;
      const uint8_t* p = payload.data();
      const uint8_t* header = p + 1 + song::FileName::kBaseSize;
      size_t patterns = header[song::header::kPatternCount];
      if (patterns > size_t(song::kPatterns) ||
          payload.size() != kBaseFixed + patterns * song::pattern::kBlockBytes) {
        return false;
      }
      bool clean = p[0] != 0;
      std::string base(reinterpret_cast<const char*>(p + 1), song::FileName::kBaseSize);
      std::memcpy(song.header.bytes.data(), header, song::header::kSize);
      song.patterns.assign(payload.begin() + long(kBaseFixed), payload.end());
      song.fileName.SetBase(base);
      contents.clean = clean;
      contents.valid = true;
      return true;
    }
    case JournalRecord::Changes: {
      if (!contents.valid || payload.size() % 4 != 0) return false;
      // Checked whole before any of it is applied: a record is taken entirely or not at all.
      for (size_t i = 0; i < payload.size(); i += 4) {
        uint8_t block = payload[i];
        size_t offset = size_t(payload[i + 1]) | size_t(payload[i + 2]) << 8;
        size_t limit = block == kHeaderBlock ? size_t(song::header::kSize)
                                             : size_t(song::pattern::kBlockBytes);
        if ((block != kHeaderBlock && block >= count) || offset >= limit) return false;
        if (block == kHeaderBlock && offset == size_t(song::header::kPatternCount)) return false;
      }
      for (size_t i = 0; i < payload.size(); i += 4) {
        uint8_t block = payload[i];
        size_t offset = size_t(payload[i + 1]) | size_t(payload[i + 2]) << 8;
        uint8_t value = payload[i + 3];
        if (block == kHeaderBlock) {
          song.header.bytes[offset] = value;
        } else {
          song.patterns[size_t(block) * song::pattern::kBlockBytes + offset] = value;
        }
      }
      contents.clean = false;
      return true;
    }
    case JournalRecord::Allocated:
      if (!contents.valid || payload.size() != 1 || payload[0] != count || count >= song::kPatterns)
        return false;
      song.patterns.resize(song.patterns.size() + song::pattern::kBlockBytes, 0);
      song.header.patternCount() = uint8_t(count + 1);
      contents.clean = false;
      return true;
    case JournalRecord::Released:
      if (!contents.valid || payload.size() != 1 || count == 0 || payload[0] != count - 1)
        return false;
      song.patterns.resize(song.patterns.size() - song::pattern::kBlockBytes);
      song.header.patternCount() = uint8_t(count - 1);
      contents.clean = false;
      return true;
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

JournalContents ReadJournal(std::span<const uint8_t> journal) {
  JournalContents contents;
  if (journal.size() < kJournalMagicBytes ||
      std::memcmp(journal.data(), kJournalMagic, kJournalMagicBytes) != 0) {
    contents.damaged = !journal.empty();
    return contents;
  }
  size_t at = kJournalMagicBytes;
  while (at < journal.size()) {
    if (journal.size() - at < kRecordFrame) break;
    const uint8_t* p = journal.data() + at;
    size_t length = GetU32(p + 1);
    if (length > journal.size() - at - kRecordFrame) break;
    uint32_t check = GetU32(p + 5 + length);
    if (Fnv1a(std::span<const uint8_t>(p, 5 + length)) != check) break;
    auto kind = JournalRecord(p[0]);
    // A record that does not fit the soundtrack built so far ends the journal there, as a cut
    // would; Apply changes nothing before it has checked the whole record.
    if (!Apply(contents, kind, std::span<const uint8_t>(p + 5, length))) break;
    ++contents.records;
    at += kRecordFrame + length;
  }
  contents.damaged = at < journal.size();
  return contents;
}

}  // namespace editor
