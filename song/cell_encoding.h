// What the bytes of a cell and of a track setting mean, and how the editor writes them as text.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "song/song_header.h"

namespace song {

inline constexpr uint8_t kNoteEmpty = 0;
inline constexpr uint8_t kNoteLowest = 1;    // C-0, MIDI key 0
inline constexpr uint8_t kNoteHighest = 96;  // B-7, MIDI key 95
inline constexpr uint8_t kNoteCut = 97;
inline constexpr int kNoteTableSize = 98;  // entries 0 (empty) .. 97 (cut)
inline constexpr int kSemitones = 12;
inline constexpr int kHighestOctave = 7;
inline constexpr int kHighestNoteKey = 17;  // the note keys reach F of the next octave

// The note text in three character tables indexed by note value.
extern const std::array<char, kNoteTableSize> kNoteLetters;
extern const std::array<char, kNoteTableSize> kNoteAccidentals;
extern const std::array<char, kNoteTableSize> kNoteOctaves;

inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

using NoteTextChars = std::array<char, 3>;
// Letter, accidental, octave digit; "---" for an empty cell, "cut" for a cut. Values 98..255
// are never entered by the editor but can come from a file: they read "???".
NoteTextChars NoteText(uint8_t note);

struct MadeNote {
  uint8_t value = 0;
  bool outOfRange = false;  // the note would lie above B-7
};
// The note of key 0..17 (semitones above C) in octave 0..7.
MadeNote MakeNote(int octave, int key);

inline constexpr int NoteOctave(uint8_t note) {
  return (note - 1) / kSemitones;
}
inline constexpr int NoteSemitone(uint8_t note) {
  return (note - 1) % kSemitones;
}
inline constexpr bool IsNote(uint8_t note) {
  return note >= kNoteLowest && note <= kNoteHighest;
}

using CellTextChars = std::array<char, 8>;
// Speed digit, command digit, parameter as two digits, a blank, the note text.
CellTextChars CellText(uint8_t effect, uint8_t parameter, uint8_t note);

inline constexpr int kDigitCount = 16;
// The speed and command pick lists; the labels are also how the help shows the digits.
extern const std::array<std::string_view, kDigitCount> kSpeedLabels;
extern const std::array<std::string_view, kDigitCount> kCommandLabels;

// The five settings of one (pattern, track) pair.
struct TrackDefaultValues {
  uint8_t instrument = 0;
  uint8_t velocity = 0;  // bits 6..0 the note-on velocity, bit 7 the star flag
  uint8_t pan = 0;
  uint8_t reverb = 0;
  uint8_t chorus = 0;
  friend bool operator==(const TrackDefaultValues&, const TrackDefaultValues&) = default;
};

inline constexpr uint8_t kVelocityStarFlag = 0x80;
inline constexpr uint8_t kVelocityMask = 0x7F;
inline constexpr TrackDefaultValues kNewSongTrackDefaults{0x00, 0x68, 0x40, 0x00, 0x00};
// A cleared track or pattern has no instrument chosen; the rest is as in a new song.
inline constexpr TrackDefaultValues kClearedTrackDefaults{0xFF, 0x68, 0x40, 0x00, 0x00};

TrackDefaultValues GetTrackDefaults(const SongHeader& header, int pattern, int track);
void SetTrackDefaults(SongHeader& header, int pattern, int track, const TrackDefaultValues& values);

}  // namespace song
