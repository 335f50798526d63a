// The soundtrack's header block: 12288 bytes laid out once here, read and written everywhere
// else through these names. Multi-byte numbers are little-endian; texts are blank-padded.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace song {

// These counts fix the layout below: changing kPatterns, kTracks or kOrderEntries moves or resizes
// header areas, and kRows is also the size of one cell plane.
inline constexpr int kPatterns = 64;
inline constexpr int kTracks = 32;
inline constexpr int kRows = 64;
inline constexpr int kOrderEntries = 128;
inline constexpr int kChannels = 16;

// Order list entry values besides pattern numbers.
inline constexpr uint8_t kOrderGoTo = 0xFE;
inline constexpr uint8_t kOrderStop = 0xFF;
// The pattern editor plays the shown pattern alone from this entry.
inline constexpr int kPatternPlaySlot = 127;

namespace header {
// The offsets are file positions too, since the file check copies the first kSize bytes straight
// into a SongHeader. Moving a field would make existing files read wrongly.
inline constexpr int kSize = 0x3000;
inline constexpr int kMagic = 0x0000, kMagicSize = 12;
inline constexpr int kReverbType = 0x000C;
inline constexpr int kChorusType = 0x000D;
inline constexpr int kPatternCount = 0x000E;
inline constexpr int kTitle = 0x000F, kTitleSize = 32;
inline constexpr int kComposer = 0x002F, kComposerSize = 32;
inline constexpr int kYear = 0x004F;
inline constexpr int kMonth = 0x0051;
inline constexpr int kDay = 0x0052;
// 64 names of 16 bytes take 0x400 bytes, which puts the order list at 0x0453.
inline constexpr int kPatternNames = 0x0053, kPatternNameSize = 16;
inline constexpr int kOrderEntry = 0x0453;
inline constexpr int kOrderTranspose = 0x04D3;
// The five setting planes follow one another without gaps, each 64 * 32 = 0x800 bytes, one byte
// per pattern and track.
inline constexpr int kInstrumentPlane = 0x0553;
inline constexpr int kVelocityPlane = 0x0D53;
inline constexpr int kPanPlane = 0x1553;
inline constexpr int kReverbPlane = 0x1D53;
inline constexpr int kChorusPlane = 0x2553;
inline constexpr int kPlaneSize = kPatterns * kTracks;
inline constexpr int kSavedGmMode = 0x2D53;
inline constexpr int kSavedInstrumentSet = 0x2D55;
inline constexpr int kReserved = 0x2D57, kReservedSize = 681;
// 0x2D57 is 11607, and 11607 + 681 = 12288: the reserved bytes fill the block exactly to its end.
static_assert(kReserved + kReservedSize == kSize);
static_assert(kChorusPlane + kPlaneSize == kSavedGmMode);
}  // namespace header

inline constexpr std::string_view kMagicText = "TRK01/AQ.MR.";

// The five per-pattern track settings, in the order of their planes.
enum class TrackSetting : int { Instrument = 0, Velocity, Pan, Reverb, Chorus };

// Relies on the enumerators having the same order as the planes: Pan is 2, so 0x0553 + 2 * 0x800 =
// 0x1553.
inline constexpr int PlaneOffset(TrackSetting setting) {
  return header::kInstrumentPlane + int(setting) * header::kPlaneSize;
}

// Holds raw bytes rather than typed members because words such as the year lie at odd offsets,
// where a compiler would normally insert padding. The accessors check no index; callers must keep
// patterns, tracks and entries in range.
struct SongHeader {
  std::array<uint8_t, header::kSize> bytes{};

  uint8_t* Data() { return bytes.data(); }
  const uint8_t* Data() const { return bytes.data(); }

  // The non-const form returns a reference, so an assignment to the call writes into the block;
  // the const form returns a copy.
  uint8_t& reverbType() { return bytes[header::kReverbType]; }
  uint8_t reverbType() const { return bytes[header::kReverbType]; }
  uint8_t& chorusType() { return bytes[header::kChorusType]; }
  uint8_t chorusType() const { return bytes[header::kChorusType]; }
  uint8_t& patternCount() { return bytes[header::kPatternCount]; }
  uint8_t patternCount() const { return bytes[header::kPatternCount]; }

  uint8_t* magic() { return &bytes[header::kMagic]; }
  uint8_t* title() { return &bytes[header::kTitle]; }
  const uint8_t* title() const { return &bytes[header::kTitle]; }
  uint8_t* composer() { return &bytes[header::kComposer]; }
  const uint8_t* composer() const { return &bytes[header::kComposer]; }

  // Words go through Word and SetWord instead of a reference, which keeps the byte order fixed and
  // avoids unaligned access.
  uint16_t year() const { return Word(header::kYear); }
  void setYear(uint16_t value) { SetWord(header::kYear, value); }
  uint8_t& month() { return bytes[header::kMonth]; }
  uint8_t month() const { return bytes[header::kMonth]; }
  uint8_t& day() { return bytes[header::kDay]; }
  uint8_t day() const { return bytes[header::kDay]; }

  // Points into the block at a field of 16 bytes; SetPadded writes no terminating zero, so readers
  // must go by the width.
  uint8_t* patternName(int pattern) {
    return &bytes[header::kPatternNames + header::kPatternNameSize * pattern];
  }
  const uint8_t* patternName(int pattern) const {
    return &bytes[header::kPatternNames + header::kPatternNameSize * pattern];
  }

  // Valid entries are 0..127; entry 128 would already be the first transpose byte.
  uint8_t& orderEntry(int entry) { return bytes[header::kOrderEntry + entry]; }
  uint8_t orderEntry(int entry) const { return bytes[header::kOrderEntry + entry]; }
  uint8_t& orderTranspose(int entry) { return bytes[header::kOrderTranspose + entry]; }
  uint8_t orderTranspose(int entry) const { return bytes[header::kOrderTranspose + entry]; }

  // Each plane holds 32 tracks per pattern in a row: velocity of pattern 2, track 5 is at 0x0D53 +
  // 69 = 0x0D98. A track of 32 would silently hit track 0 of the next pattern.
  uint8_t& setting(TrackSetting kind, int pattern, int track) {
    return bytes[PlaneOffset(kind) + kTracks * pattern + track];
  }
  uint8_t setting(TrackSetting kind, int pattern, int track) const {
    return bytes[PlaneOffset(kind) + kTracks * pattern + track];
  }

  uint16_t savedGmMode() const { return Word(header::kSavedGmMode); }
  void setSavedGmMode(uint16_t value) { SetWord(header::kSavedGmMode, value); }
  uint16_t savedInstrumentSet() const { return Word(header::kSavedInstrumentSet); }
  void setSavedInstrumentSet(uint16_t value) { SetWord(header::kSavedInstrumentSet, value); }

  uint8_t* reserved() { return &bytes[header::kReserved]; }
  const uint8_t* reserved() const { return &bytes[header::kReserved]; }

  // Low byte first: 1994 is 0x07CA and is stored as CA 07.
  uint16_t Word(int offset) const { return uint16_t(bytes[offset] | (bytes[offset + 1] << 8)); }
  void SetWord(int offset, uint16_t value) {
    bytes[offset] = uint8_t(value);
    bytes[offset + 1] = uint8_t(value >> 8);
  }
  // Writes `text` blank-padded to `width` bytes at `field`.
  static void SetPadded(uint8_t* field, int width, std::string_view text) {
    // Blanks go in first so that a shorter text leaves them behind it; a longer text is cut at
    // `width`, which keeps the neighbouring field intact.
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), text.size() < size_t(width) ? text.size() : size_t(width));
  }
};
static_assert(sizeof(SongHeader) == header::kSize);

// A pattern block: 32 track columns of 192 bytes; in each the effect, parameter and note planes
// of 64 bytes.
namespace pattern {
// 32 columns of 192 bytes make 6144, or 384 DOS paragraphs of 16 bytes.
inline constexpr int kBlockBytes = 6144;
inline constexpr int kBlockParagraphs = kBlockBytes / 16;
inline constexpr int kColumnBytes = 192;
enum class Plane : int { Effect = 0, Parameter = 1, Note = 2 };
// Track 2, note plane, row 5 gives 384 + 128 + 5 = 517; the last cell byte, track 31, row 63, is
// 6143. Nothing is checked, and row 64 would slip into the next plane or column.
inline constexpr int CellOffset(int track, Plane plane, int row) {
  return kColumnBytes * track + kRows * int(plane) + row;
}
}  // namespace pattern

}  // namespace song
