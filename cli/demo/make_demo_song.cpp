// Writes the demonstration soundtrack that is installed beside the programs: a short piece in
// A minor (pads, bass, a vibraphone melody and drums) that shows speeds, commands, transposed
// entries and a fade-out, so that a newcomer hears music before writing any.
//
// Usage: make_demo_song OUTPUT.TRK

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "song/instrument_tables.h"
#include "song/pattern_codec.h"
#include "song/pattern_view.h"
#include "song/song_header.h"

namespace {

using song::SongHeader;
using song::TrackSetting;

// Tracks of every pattern.
enum Track : int { kKick, kSnare, kHat, kBass, kMelody, kPad1, kPad2, kPad3, kTrackCount };

// Note values: 12 x octave + semitone + 1.
constexpr uint8_t Note(int octave, int semitone) {
  return uint8_t(12 * octave + semitone + 1);
}
constexpr uint8_t kCut = 97;
constexpr int C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11;

// The GS table index of a capital tone (bank 0) of `program`.
uint8_t Gs(int program) {
  for (int i = 0; i < song::kGsInstrumentCount; ++i) {
    if (song::kGsInstrumentTable[i].program == program && song::kGsInstrumentTable[i].bank == 0) {
      return uint8_t(i);
    }
  }
  return 0;
}

struct Pattern {
  std::array<uint8_t, song::pattern::kBlockBytes> bytes{};
  song::PatternView View() { return song::PatternView(bytes.data()); }
};

// Am, F, C, G: sixteen rows each.
constexpr int kChords[4][3] = {{A, C + 12, E + 12}, {F, A, C + 12}, {C, E, G}, {G - 12, B - 12, D}};
constexpr int kRoots[4] = {A - 12, F - 12, C, G - 12};

void Pads(song::PatternView view) {
  for (int chord = 0; chord < 4; ++chord) {
    for (int voice = 0; voice < 3; ++voice) {
      int semitone = kChords[chord][voice];
      int octave = 4 + (semitone >= 12 ? 1 : 0) - (semitone < 0 ? 1 : 0);
      view.SetNote(kPad1 + voice, chord * 16, Note(octave, (semitone + 12) % 12));
    }
  }
}

void Bass(song::PatternView view, bool busy) {
  for (int chord = 0; chord < 4; ++chord) {
    int root = (kRoots[chord] + 24) % 12;
    for (int step = 0; step < 16; step += busy ? 4 : 8) {
      int octave = (busy && step == 12) ? 3 : 2;
      view.SetNote(kBass, chord * 16 + step, Note(octave, root));
    }
  }
}

void Drums(song::PatternView view, bool full) {
  for (int row = 0; row < song::kRows; ++row) {
    if (row % 8 == 0 || (full && row % 16 == 14)) view.SetNote(kKick, row, Note(3, C));  // key 36
    if (row % 8 == 4) view.SetNote(kSnare, row, Note(3, D));                             // key 38
    if (full && row % 2 == 0) view.SetNote(kHat, row, Note(3, F + 1));                   // key 42
  }
}

void Melody(song::PatternView view, const std::vector<std::pair<int, uint8_t>>& notes) {
  for (const auto& [row, note] : notes) view.SetNote(kMelody, row, note);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_song OUTPUT.TRK\n");
    return 2;
  }
  SongHeader header;
  std::memcpy(header.magic(), song::kMagicText.data(), song::header::kMagicSize);
  SongHeader::SetPadded(header.title(), song::header::kTitleSize, "Quarry Lights");
  SongHeader::SetPadded(header.composer(), song::header::kComposerSize, "Notewright demo");
  header.setYear(2026);
  header.month() = 12;
  header.day() = 22;
  header.reverbType() = 4;  // Hall 2
  header.chorusType() = 2;  // Chorus 3

  std::vector<Pattern> patterns(4);
  const char* names[] = {"Intro", "Theme", "Theme, full", "Fade out"};
  for (int p = 0; p < song::kPatterns; ++p) {
    char name[17];
    std::snprintf(name, sizeof name, "Pattern %02X", p);
    SongHeader::SetPadded(header.patternName(p), song::header::kPatternNameSize,
                          p < 4 ? names[p] : name);
    for (int t = 0; t < song::kTracks; ++t) {
      header.setting(TrackSetting::Instrument, p, t) = 0;
      header.setting(TrackSetting::Velocity, p, t) = 0x68;
      header.setting(TrackSetting::Pan, p, t) = 0x40;
      header.setting(TrackSetting::Reverb, p, t) = 0;
      header.setting(TrackSetting::Chorus, p, t) = 0;
    }
  }
  // Instruments, velocities (the star gives the melody a channel of its own), pan and effects.
  struct Setting {
    int track;
    uint8_t instrument, velocity, pan, reverb, chorus;
  };
  const Setting settings[] = {
      {kKick, 0xF0, 0x70, 0x40, 20, 0},      {kSnare, 0xF0, 0x60, 0x40, 20, 0},
      {kHat, 0xF0, 0x40, 0x40, 20, 0},       {kBass, Gs(33), 0x64, 0x40, 10, 0},
      {kMelody, Gs(11), 0xE4, 0x50, 60, 40}, {kPad1, Gs(89), 0x40, 0x30, 80, 70},
      {kPad2, Gs(89), 0x40, 0x30, 80, 70},   {kPad3, Gs(89), 0x40, 0x30, 80, 70},
  };
  for (int p = 0; p < 4; ++p) {
    for (const Setting& s : settings) {
      header.setting(TrackSetting::Instrument, p, s.track) = s.instrument;
      header.setting(TrackSetting::Velocity, p, s.track) = s.velocity;
      header.setting(TrackSetting::Pan, p, s.track) = s.pan;
      header.setting(TrackSetting::Reverb, p, s.track) = s.reverb;
      header.setting(TrackSetting::Chorus, p, s.track) = s.chorus;
    }
  }

  // Intro: the pads alone, then the bass; speed 6 (78 Bpm) from its first row.
  Pads(patterns[0].View());
  Bass(patterns[0].View(), false);
  patterns[0].View().SetSpeed(kKick, 0, 6);
  // Theme: a vibraphone phrase over the chords, a soft beat.
  const std::vector<std::pair<int, uint8_t>> phrase = {
      {0, Note(5, E)},  {4, Note(5, A)},  {8, Note(5, G)},  {10, Note(5, E)}, {12, Note(5, D)},
      {16, Note(5, C)}, {20, Note(5, D)}, {24, Note(5, E)}, {28, Note(5, A)}, {32, Note(5, G)},
      {36, Note(5, E)}, {40, Note(5, C)}, {44, Note(5, D)}, {48, Note(5, B)}, {52, Note(5, A)},
      {56, Note(5, G)}, {60, Note(5, B)}, {63, kCut}};
  for (int p = 1; p <= 2; ++p) {
    Pads(patterns[p].View());
    Bass(patterns[p].View(), p == 2);
    Drums(patterns[p].View(), p == 2);
    Melody(patterns[p].View(), phrase);
  }
  // A pitch bend up into the last note of the full theme, and a little modulation.
  patterns[2].View().SetCommand(kMelody, 60, 0x6);
  patterns[2].View().SetParameter(kMelody, 60, 0x04);
  patterns[2].View().SetCommand(kMelody, 62, 0x5);
  patterns[2].View().SetParameter(kMelody, 62, 0x30);
  // Fade out: the first chord held while every track's volume slides down, slower at the end.
  Pads(patterns[3].View());
  patterns[3].View().SetNote(kBass, 0, Note(2, A));
  patterns[3].View().SetNote(kMelody, 0, Note(5, A));
  for (int row = 1; row < 48; row += 3) {
    for (int t : {kBass, kMelody, kPad1, kPad2, kPad3}) {
      patterns[3].View().SetCommand(t, row, 0xB);
      patterns[3].View().SetParameter(t, row, 0x01);
    }
  }
  patterns[3].View().SetSpeed(kKick, 32, 8);
  for (int t = 0; t < kTrackCount; ++t) patterns[3].View().SetNote(t, 48, kCut);
  patterns[3].View().SetCommand(kKick, 50, 0xF);  // End Pattern: on to the Stop

  // Intro, theme, the theme a whole tone up, the full theme, fade out, stop.
  const std::pair<uint8_t, uint8_t> order[] = {{0, 0}, {1, 0}, {1, 2}, {2, 0}, {3, 0}};
  for (int i = 0; i < song::kOrderEntries; ++i) {
    header.orderEntry(i) = 0;
    header.orderTranspose(i) = 0;
  }
  int entries = 0;
  for (const auto& [pattern, transpose] : order) {
    header.orderEntry(entries) = pattern;
    header.orderTranspose(entries++) = transpose;
  }
  header.orderEntry(entries) = song::kOrderStop;
  header.patternCount() = uint8_t(patterns.size());
  header.setSavedGmMode(0);
  header.setSavedInstrumentSet(0);

  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(header.Data(), 1, song::header::kSize, out) == size_t(song::header::kSize);
  std::array<uint8_t, song::kMaxPatternCodeBytes> code{};
  for (Pattern& pattern : patterns) {
    size_t size = song::CompressPattern(pattern.bytes, code);
    ok = ok && std::fwrite(code.data(), 1, size, out) == size;
  }
  ok = std::fclose(out) == 0 && ok;
  if (!ok) std::fprintf(stderr, "make_demo_song: cannot write %s\n", argv[1]);
  return ok ? 0 : 1;
}
