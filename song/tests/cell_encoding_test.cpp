/*
 * Checks the encodings of notes, cells, labels, instruments and track defaults against literal
 * values, and walks whole tables for rules that each entry must keep. The note tests share one
 * numbering: 0 is blank, 1 to 96 are octave * 12 + key + 1, and 97 reads "cut". Only the track
 * defaults test needs a SongHeader; the others work on constant tables and plain function results.
 */
#include "song/cell_encoding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "song/instrument_tables.h"

namespace song {
namespace {

std::string Text(const auto& chars) {
  return std::string(chars.begin(), chars.end());
}

TEST(NoteText, ReadsLetterAccidentalOctave) {
  struct Case {
    uint8_t note;
    const char* text;
  } cases[] = {{0, "---"},  {1, "C-0"},  {2, "C#0"},  {12, "B-0"}, {13, "C-1"}, {58, "A-4"},
               {61, "C-5"}, {96, "B-7"}, {97, "cut"}, {98, "???"}, {255, "???"}};
  // The cast makes a failure print the note as a number, not as a character.
  for (const Case& c : cases) EXPECT_EQ(Text(NoteText(c.note)), c.text) << int(c.note);
}

TEST(NoteText, TablesAgreeWithOctaveAndSemitone) {
  // Every note reads back as the octave and semitone it was made from.
  for (int octave = 0; octave <= kHighestOctave; ++octave) {
    for (int key = 0; key < kSemitones; ++key) {
      // Octave 4 with key 9 gives 4 * 12 + 9 + 1 = 58, the note that reads "A-4".
      MadeNote made = MakeNote(octave, key);
      ASSERT_FALSE(made.outOfRange);
      EXPECT_EQ(NoteOctave(made.value), octave);
      EXPECT_EQ(NoteSemitone(made.value), key);
      // The table holds the octave as a digit character, hence the '0'.
      EXPECT_EQ(kNoteOctaves[made.value], '0' + octave);
      EXPECT_EQ(kNoteAccidentals[made.value] == '#',
                key == 1 || key == 3 || key == 6 || key == 8 || key == 10);
    }
  }
}

TEST(MakeNote, RangeEnds) {
  struct Case {
    int octave, key;
    bool outOfRange;
    // A key may run past its octave as long as the note stays within 96: 6/17 gives 90, but 7/12
    // would give 97, which means "cut". The value in an out-of-range row is a filler and is not
    // compared.
    uint8_t value;
  } cases[] = {{7, 11, false, 96}, {7, 12, true, 0}, {0, 17, false, 18},
               {6, 17, false, 90}, {7, 17, true, 0}, {0, 0, false, 1}};
  for (const Case& c : cases) {
    MadeNote made = MakeNote(c.octave, c.key);
    EXPECT_EQ(made.outOfRange, c.outOfRange) << c.octave << "/" << c.key;
    if (!c.outOfRange) {
      EXPECT_EQ(made.value, c.value) << c.octave << "/" << c.key;
    }
  }
  // Key 17 is one octave and five semitones, so it carries into octave 1.
  EXPECT_EQ(Text(NoteText(MakeNote(0, 17).value)), "F-1");
}

TEST(CellText, DigitsBlankNote) {
  EXPECT_EQ(Text(CellText(0, 0, 0)), "0000 ---");
  // The first two bytes print as four hex digits, the third as the note.
  EXPECT_EQ(Text(CellText(0x3A, 0x40, 58)), "3A40 A-4");
  EXPECT_EQ(Text(CellText(0xF0, 0xEA, 97)), "F0EA cut");
}

TEST(Labels, PickListsShareOneWidth) {
  // The command list is as wide as its longest label because of the padded first item.
  size_t longest = 0;
  for (auto label : kCommandLabels) longest = std::max(longest, label.size());
  EXPECT_EQ(kCommandLabels[0].size(), longest);
  EXPECT_EQ(kCommandLabels[0], "Cmd 0: No Command     ");
  // Seven characters is the length of the prefix "Cmd 0: " alone, so these labels have no room for
  // a command name.
  for (int d : {8, 9, 13, 14}) EXPECT_EQ(kCommandLabels[d].size(), 7u) << d;
  for (int d = 1; d < kDigitCount; ++d) {
    EXPECT_EQ(kSpeedLabels[d].size(), 14u) << d;
    // Index 4 is the digit after the four characters "Spd " or "Cmd ".
    EXPECT_EQ(kSpeedLabels[d][4], kHexDigits[d]);
    EXPECT_EQ(kCommandLabels[d][4], kHexDigits[d]);
  }
  EXPECT_EQ(kSpeedLabels[5], "Spd 5:  91 Bpm");
  EXPECT_EQ(kSpeedLabels[4], "Spd 4: 109 Bpm");
}

TEST(GsInstrumentTable, KnownEntries) {
  struct Case {
    int entry;
    uint8_t program, bank;
  } cases[] = {{0, 0, 0},   {4, 4, 0},    {5, 4, 8},     {6, 5, 0},
               {18, 14, 8}, {36, 25, 16}, {149, 120, 0}, {188, 127, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(kGsInstrumentTable[c.entry].program, c.program) << c.entry;
    EXPECT_EQ(kGsInstrumentTable[c.entry].bank, c.bank) << c.entry;
  }
}

TEST(GsInstrumentTable, EveryProgramOnceWithBankZeroFirst) {
  std::set<std::pair<int, int>> seen;
  int capitals = 0;
  for (int i = 0; i < kGsInstrumentCount; ++i) {
    const GsInstrument& e = kGsInstrumentTable[i];
    EXPECT_TRUE(seen.insert({e.program, e.bank}).second) << "duplicate at " << i;
    if (e.bank == 0) {
      // The running count doubles as the expected program, so bank 0 entries must come as 0, 1, 2
      // and so on without a gap. A final count of 128 then proves that every program has one.
      EXPECT_EQ(e.program, capitals) << i;
      ++capitals;
    } else {
      // Stops the test before the lines below would read the entry in front of the table.
      ASSERT_GT(i, 0);
      EXPECT_EQ(e.program, kGsInstrumentTable[i - 1].program) << i;
      // Banks rise strictly within a program, as in entries 4 and 5, which hold program 4 with
      // banks 0 and 8.
      EXPECT_GT(e.bank, kGsInstrumentTable[i - 1].bank) << i;
    }
  }
  EXPECT_EQ(capitals, 128);
}

TEST(DrumSets, ProgramsAndNames) {
  EXPECT_EQ(kDrumSetNames[0], "Standard set  ");
  EXPECT_EQ(kDrumSetNames[8], "SFX-set");
  // The order is that of the set numbers, not of the programs: 56 comes last, after 127.
  const uint8_t programs[] = {0, 8, 16, 24, 25, 40, 48, 127, 56};
  for (int s = 0; s < kDrumSetCount; ++s) EXPECT_EQ(kDrumSetPrograms[s], programs[s]) << s;
  EXPECT_TRUE(IsDrumSet(0xF0));
  // 0xF0 to 0xF8 are nine values, one for each program listed above.
  EXPECT_TRUE(IsDrumSet(0xF8));
  EXPECT_FALSE(IsDrumSet(0xF9));
  EXPECT_FALSE(IsDrumSet(kNoInstrument));
}

TEST(TrackDefaults, NewAndClearedDifferOnlyInInstrument) {
  SongHeader header;
  // The last pattern and track land on the last byte of each plane, and 0/0 on the first, so both
  // ends of the index range are covered.
  SetTrackDefaults(header, 63, 31, kClearedTrackDefaults);
  SetTrackDefaults(header, 0, 0, kNewSongTrackDefaults);
  EXPECT_EQ(header.setting(TrackSetting::Instrument, 63, 31), kNoInstrument);
  // Read by raw offset, so that a setter and getter sharing the same wrong index cannot hide it.
  EXPECT_EQ(header.Data()[header::kChorusPlane + header::kPlaneSize - 1], 0);
  EXPECT_EQ(header.Data()[header::kVelocityPlane + header::kPlaneSize - 1], 0x68);
  EXPECT_EQ(GetTrackDefaults(header, 0, 0), kNewSongTrackDefaults);
  EXPECT_EQ(GetTrackDefaults(header, 63, 31), kClearedTrackDefaults);
  EXPECT_EQ(kNewSongTrackDefaults.velocity & kVelocityStarFlag, 0);
  EXPECT_EQ(GetTrackDefaults(header, 1, 0), TrackDefaultValues{});  // untouched
}

}  // namespace
}  // namespace song
