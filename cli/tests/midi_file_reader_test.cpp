// The MIDI-file reader reads every exported file; these cases make sure it can fail.
#include <gtest/gtest.h>

#include "test_song.h"

namespace cli::testing {
namespace {

// A format-0 file of one track holding `events` (delta times included) and nothing else.
std::vector<uint8_t> FileOf(const std::vector<uint8_t>& events) {
  // The header chunk declares 6 bytes of data: format 0, one track, 96 ticks per quarter note. The
  // track chunk's name follows, so its length must come next.
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0,  0,   0,   6,   0,
                               0,   0,   1,   0,   96, 'M', 'T', 'r', 'k'};
  const size_t length = events.size();
  // Chunk lengths are big-endian, so the high byte goes first: the 24 event bytes of the first
  // case below give 00 00 00 18.
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(uint8_t(length >> shift));
  file.insert(file.end(), events.begin(), events.end());
  return file;
}

// Expected times are running sums of the deltas: 0x10 gives 16, then the two-byte delta 81 00 adds
// 128 and gives 144. Running status is legal in MIDI files, yet here it must be refused.
TEST(MidiFileReader, ReadsWhatThePlayerSendsAndNothingElse) {
  struct Case {
    const char* what;
    std::vector<uint8_t> events;
    const char* messages;  // empty when the file must be refused
  } cases[] = {
      {"each kind the player sends",
       {0x00, 0x90, 0x3C, 0x64, 0x10, 0xC0, 0x05, 0x00, 0xE0, 0x00, 0x40, 0x81,
        0x00, 0xB0, 0x07, 0x64, 0x00, 0x80, 0x3C, 0x7F, 0x00, 0xFF, 0x2F, 0x00},
       "0: 90 3C 64\n16: C0 05\n16: E0 00 40\n144: B0 07 64\n144: 80 3C 7F\n"},
      {"system exclusive",
       {0x00, 0xF0, 0x05, 0x41, 0x10, 0x42, 0x12, 0xF7, 0x00, 0xFF, 0x2F, 0x00},
       "0: F0 41 10 42 12 F7\n"},
      {"key pressure", {0x00, 0xA0, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}, ""},
      {"channel pressure", {0x00, 0xD0, 0x40, 0x00, 0xFF, 0x2F, 0x00}, ""},
      {"system common", {0x00, 0xF1, 0x05, 0x00, 0xFF, 0x2F, 0x00}, ""},
      {"program change with two data bytes", {0x00, 0xC0, 0x05, 0x06, 0x00, 0xFF, 0x2F, 0x00}, ""},
      {"pitch bend with one", {0x00, 0xE0, 0x00, 0x00, 0xFF, 0x2F, 0x00}, ""},
      {"running status", {0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E, 0x64, 0x00, 0xFF, 0x2F, 0x00}, ""},
      {"no end of track", {0x00, 0x90, 0x3C, 0x64}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MidiFileContents file = ReadMidiFile(FileOf(c.events));
    // The expected text doubles as the verdict, so this table cannot describe an accepted file
    // without messages.
    EXPECT_EQ(file.ok, *c.messages != '\0') << file.problem;
    if (file.ok) {
      EXPECT_EQ(Describe(file.messages), c.messages);
    }
  }
}

}  // namespace
}  // namespace cli::testing
