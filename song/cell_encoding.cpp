/*
 * Converts between the bytes of a cell and the text the editor shows, and moves a track's five
 * settings between the song header and a plain struct. MakeNoteTable fills three parallel
 * character tables, one per text column; NoteText reads one character from each, and CellText puts
 * the hex digits of effect and parameter in front of that result. MakeNote goes the other way,
 * from octave and key to a note byte. The tables are const and the settings live in the header the
 * caller passes in, so no changing state is kept here.
 */
#include "song/cell_encoding.h"

namespace song {
namespace {

// Both strings are indexed by the same semitone and must stay aligned: index 1 gives 'C' and '#',
// index 2 gives 'D' and '-'.
constexpr std::string_view kLetterBySemitone = "CCDDEFFGGAAB";
constexpr std::string_view kAccidentalBySemitone = "-#-#--#-#-#-";

// Entry 0 is the empty cell ('-' in all three tables), 97 the cut ("cut" across them).
constexpr std::array<char, kNoteTableSize> MakeNoteTable(int which) {
  std::array<char, kNoteTableSize> table{};
  table[kNoteEmpty] = '-';
  // `which` also picks the character of the cut text: 'c' for the letter table, 'u' for the
  // accidentals, 't' for the octaves.
  table[kNoteCut] = "cut"[which];
  for (int note = kNoteLowest; note <= kNoteHighest; ++note) {
    // Note values start at 1, so 61 counts as 60: semitone 0 and octave 5, which reads "C-5"
    // across the three tables.
    int semitone = NoteSemitone(uint8_t(note));
    if (which == 0) table[note] = kLetterBySemitone[semitone];
    if (which == 1) table[note] = kAccidentalBySemitone[semitone];
    if (which == 2) table[note] = char('0' + NoteOctave(uint8_t(note)));
  }
  return table;
}

}  // namespace

const std::array<char, kNoteTableSize> kNoteLetters = MakeNoteTable(0);
const std::array<char, kNoteTableSize> kNoteAccidentals = MakeNoteTable(1);
const std::array<char, kNoteTableSize> kNoteOctaves = MakeNoteTable(2);

NoteTextChars NoteText(uint8_t note) {
  // A byte can hold up to 255 but the tables end at 97, so this test must come before the lookups.
  if (note >= kNoteTableSize) return {'?', '?', '?'};
  return {kNoteLetters[note], kNoteAccidentals[note], kNoteOctaves[note]};
}

MadeNote MakeNote(int octave, int key) {
  // The extra 1 skips the empty value 0. Octave 7 with key 11 gives 96, the highest note; key 12
  // would give 97, the cut, and is refused below.
  int value = kSemitones * octave + key + 1;
  // Negative arguments need their own test, since octave 1 with key -1 would yield a plausible 12.
  if (octave < 0 || key < 0 || value > kNoteHighest) return MadeNote{0, true};
  return MadeNote{uint8_t(value), false};
}

CellTextChars CellText(uint8_t effect, uint8_t parameter, uint8_t note) {
  NoteTextChars noteText = NoteText(note);
  // Effect 0x1C, parameter 0x40 and note 61 give "1C40 C-5".
  return {kHexDigits[effect >> 4],
          kHexDigits[effect & 0x0F],
          kHexDigits[parameter >> 4],
          kHexDigits[parameter & 0x0F],
          ' ',
          noteText[0],
          noteText[1],
          noteText[2]};
}

// Tempo figures below 100 are padded with one blank so that the Bpm column lines up.
const std::array<std::string_view, kDigitCount> kSpeedLabels = {
    "Spd 0: No Speedchange", "Spd 1: 273 Bpm", "Spd 2: 182 Bpm", "Spd 3: 136 Bpm",
    "Spd 4: 109 Bpm",        "Spd 5:  91 Bpm", "Spd 6:  78 Bpm", "Spd 7:  68 Bpm",
    "Spd 8:  60 Bpm",        "Spd 9:  54 Bpm", "Spd A:  49 Bpm", "Spd B:  45 Bpm",
    "Spd C:  42 Bpm",        "Spd D:  39 Bpm", "Spd E:  36 Bpm", "Spd F:  34 Bpm",
};

// "No Command" carries five blanks so that the first item is as wide as the longest one, which
// sizes the pick list; the unused digits have nothing after the colon and blank.
const std::array<std::string_view, kDigitCount> kCommandLabels = {
    "Cmd 0: No Command     ",
    "Cmd 1: Set Velocity",
    "Cmd 2: Set Pan",
    "Cmd 3: Set Reverb",
    "Cmd 4: Set Chorus",
    "Cmd 5: Modulate",
    "Cmd 6: Bend Up",
    "Cmd 7: Bend Down",
    "Cmd 8: ",
    "Cmd 9: ",
    "Cmd A: Increase Volume",
    "Cmd B: Decrease Volume",
    "Cmd C: Set Volume",
    "Cmd D: ",
    "Cmd E: ",
    "Cmd F: End Pattern",
};

TrackDefaultValues GetTrackDefaults(const SongHeader& header, int pattern, int track) {
  // The velocity byte is copied whole, star flag included.
  return TrackDefaultValues{header.setting(TrackSetting::Instrument, pattern, track),
                            header.setting(TrackSetting::Velocity, pattern, track),
                            header.setting(TrackSetting::Pan, pattern, track),
                            header.setting(TrackSetting::Reverb, pattern, track),
                            header.setting(TrackSetting::Chorus, pattern, track)};
}

void SetTrackDefaults(SongHeader& header, int pattern, int track,
                      const TrackDefaultValues& values) {
  header.setting(TrackSetting::Instrument, pattern, track) = values.instrument;
  header.setting(TrackSetting::Velocity, pattern, track) = values.velocity;
  header.setting(TrackSetting::Pan, pattern, track) = values.pan;
  header.setting(TrackSetting::Reverb, pattern, track) = values.reverb;
  header.setting(TrackSetting::Chorus, pattern, track) = values.chorus;
}

}  // namespace song
