// The journal's bytes: a base picture of the whole soundtrack, then every action after it, each
// record checked on its own, so that a journal cut off mid-write gives back every whole action
// before the cut.
//
//   file    = "NWJOURN1" record*
//   record  = kind:u8 length:u32 payload[length] check:u32     (little-endian; check = FNV-1a
//                                                                of kind, length and payload)
//   'B' base      clean:u8 fileBase[8] header[12288] patterns[patternCount * 6144]
//   'C' changes   (block:u8 offset:u16 value:u8)*   block 0xFF is the header, else a pattern
//   'A' allocated pattern:u8   a zero-filled block appended as the newest pattern
//   'R' released  pattern:u8   the newest pattern given back
//   'G' group     record*      one action made of several C, A and R records, taken whole or
//                              not at all (a new pattern is an order change and an allocation)
//
// Every record outside a group is one whole action, with one allowance for journals written
// before groups existed, whose new pattern was an order change and then an allocation: a record
// that breaks only the rules below is taken together with the one or two records after it when
// the rules hold after them (a cut between them keeps neither). After each action the soundtrack
// must pass the soundtrack file's header rules (the magic, the pattern count, the reverb and chorus
// types, the order list against the pattern count); an action that breaks one ends the journal
// there, as a cut does. So recovery only ever builds a soundtrack the file check accepts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "editor/session/undo_history.h"

namespace editor {

inline constexpr char kJournalMagic[] = "NWJOURN1";
inline constexpr size_t kJournalMagicBytes = 8;
// Every version's magic starts so; a later version's journal is left for that version.
inline constexpr char kJournalMagicFamily[] = "NWJOURN";
inline constexpr uint8_t kHeaderBlock = 0xFF;

enum class JournalRecord : uint8_t {
  Base = 'B',
  Changes = 'C',
  Allocated = 'A',
  Released = 'R',
  Group = 'G',
};

// Appends one whole record to `out`.
void AppendJournalRecord(std::vector<uint8_t>& out, JournalRecord kind,
                         std::span<const uint8_t> payload);
// A base record of `song`, marked clean (equal to its saved file) or not.
void AppendJournalBase(std::vector<uint8_t>& out, const SongSnapshot& song, bool clean);
// One byte change inside a Changes payload.
void AppendJournalChange(std::vector<uint8_t>& payload, const SongPlace& place, uint8_t value);

// What a journal holds: the soundtrack its records build, whether that differs from the last
// saved file, and whether the journal ended in a damaged or cut-off record.
struct JournalContents {
  bool valid = false;    // the magic and a first base record were read
  bool clean = true;     // nothing changed since the last saved or loaded soundtrack
  bool damaged = false;  // the records stop before the journal's end
  bool newer = false;    // another version's magic: not ours to read or touch
  size_t records = 0;    // whole actions applied (the base counts as one)
  size_t usedBytes = 0;  // the magic and the whole records applied
  SongSnapshot song;
};

JournalContents ReadJournal(std::span<const uint8_t> journal);

// The soundtrack file of a song the journal restored, as a save would write it: the recovery
// keeps it so, and the journal's fuzzer checks it as a load would.
std::vector<uint8_t> RecoveredSoundtrackFile(const SongSnapshot& song);

}  // namespace editor
