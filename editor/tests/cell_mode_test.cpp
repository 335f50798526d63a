// The pattern editor's cell mode: note and digit entry, the cursor's moves, the value lists,
// the mute and play keys and the note preview's MIDI bytes, key by key in process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/pattern/pattern_editor.h"
#include "pattern_rig.h"

namespace editor::testing {
namespace {

class CellModeTest : public PatternRig {
 protected:
  void AtNote(int track = 0, int row = 0) {
    editor.pattern.cursorColumn = uint8_t(track * 5 + 4);
    editor.pattern.cursorRow = uint8_t(row);
  }
  uint8_t Note(int track, int row) const { return Cells(0).Note(track, row); }
};

// Octave 7 reaches B-7 with j and no further; octave 0 reaches F-1 with the last key.
TEST_F(CellModeTest, NoteKeysStopAtBSeven) {
  struct Case {
    int octave;
    std::string key;
    uint8_t note;  // 0: the key is ignored
  };
  const Case cases[] = {{7, "a", 85}, {7, "w", 86}, {7, "h", 94}, {7, "u", 95},
                        {7, "j", 96}, {7, "k", 0},  {7, "o", 0},  {7, "'", 0},
                        {0, "a", 1},  {0, "'", 18}, {3, ";", 53}, {3, "p", 52}};
  for (const Case& c : cases) {
    WritableCells(0).SetNote(0, 5, 0);
    AtNote(0, 5);
    editor.pattern.octave = uint8_t(c.octave);
    Key(c.key);
    Run();
    EXPECT_EQ(Note(0, 5), c.note) << c.octave << " " << c.key;
    EXPECT_EQ(editor.pattern.cursorRow, c.note ? 6 : 5) << c.octave << " " << c.key;
  }
}

TEST_F(CellModeTest, OctaveKeyMovesANoteAndOnlySetsTheOctaveElsewhere) {
  WritableCells(0).SetNote(0, 4, 12 * 5 + 4 + 1);  // E-5
  WritableCells(0).SetNote(0, 5, song::kNoteCut);
  AtNote(0, 4);
  Key("2");
  Then([&] {
    EXPECT_EQ(Note(0, 4), 12 * 2 + 4 + 1);  // E-2
    EXPECT_EQ(editor.pattern.cursorRow, 5);
    // Previewed: controllers, then the note-on of key 0x1C.
    EXPECT_EQ(recorder.Take(),
              "B0 00 00 C0 00 B0 5B 00 B0 5D 00 B0 0A 40 B0 01 00 E0 00 40 90 1C 68");
  });
  Key("6");  // on the cut
  Then([&] {
    EXPECT_EQ(Note(0, 5), song::kNoteCut);
    EXPECT_EQ(editor.pattern.octave, 6);
    EXPECT_EQ(editor.pattern.cursorRow, 5);
    EXPECT_EQ(recorder.Take(), "");
  });
  Key("Down");
  Key("5");  // on an empty cell
  Then([&] {
    EXPECT_EQ(Note(0, 6), 0);
    EXPECT_EQ(editor.pattern.octave, 5);
    EXPECT_EQ(editor.pattern.cursorRow, 6);
  });
  Run();
}

TEST_F(CellModeTest, OctaveKeyLeavesANoteThatWouldPassBSeven) {
  WritableCells(0).SetNote(0, 0, 12 * 3 + 11 + 1);  // B-3 stays B-3 at octave 7: B-7
  WritableCells(0).SetNote(0, 1, 12 * 2 + 0 + 1);
  AtNote(0, 0);
  Keys({"7"});
  Run();
  EXPECT_EQ(Note(0, 0), 96);
  EXPECT_EQ(editor.pattern.cursorRow, 1);
}

TEST_F(CellModeTest, HexDigitsFillACommandFromLeftToRight) {
  editor.pattern.cursorColumn = 5 + 0;  // speed digit of visible track 1
  editor.pattern.cursorRow = 3;
  Keys({"9", "Right", "3", "7", "f"});
  Run();
  EXPECT_EQ(Cells(0).Effect(1, 3), 0x93);
  EXPECT_EQ(Cells(0).Parameter(1, 3), 0x7F);
  EXPECT_EQ(editor.pattern.cursorColumn, 5 + 3);  // the low digit keeps the cursor
  EXPECT_EQ(editor.pattern.cursorRow, 3);
}

TEST_F(CellModeTest, UpperCaseLettersAreNoDigits) {
  editor.pattern.cursorColumn = 0;
  Keys({"A", "F", "C"});
  Run();
  EXPECT_EQ(Cells(0).Effect(0, 0), 0);
  EXPECT_EQ(editor.pattern.cursorColumn, 0);
}

// Command 0 typed clears the parameter whatever the speed; "Cmd 0" from the list clears it only
// when the speed digit is 0 too.
TEST_F(CellModeTest, CommandZeroTypedOrPickedClearsTheParameterDifferently) {
  struct Case {
    bool fromList;
    uint8_t effect;
    uint8_t parameterAfter;
    int rowAfter;
  };
  const Case cases[] = {{false, 0x03, 0x00, 11},
                        {false, 0x23, 0x00, 11},
                        {true, 0x03, 0x00, 10},
                        {true, 0x23, 0x7F, 10}};
  for (const Case& c : cases) {
    WritableCells(0).SetCell(0, 10, {c.effect, 0x7F, 0});
    editor.pattern.cursorColumn = 1;
    editor.pattern.cursorRow = 10;
    if (c.fromList) {
      Keys({"Enter", "Home", "Enter"});  // the bar starts on command 3
    } else {
      Key("0");
    }
    Run();
    EXPECT_EQ(Cells(0).Effect(0, 10), c.effect & 0xF0) << c.fromList << int(c.effect);
    EXPECT_EQ(Cells(0).Parameter(0, 10), c.parameterAfter) << c.fromList << int(c.effect);
    EXPECT_EQ(editor.pattern.cursorRow, c.rowAfter) << c.fromList << int(c.effect);
  }
}

TEST_F(CellModeTest, ValueListsOpenAtTheirPlacesWithTheBarOnTheValue) {
  WritableCells(0).SetCell(2, 0, {0x53, 0xB4, 0});
  editor.pattern.cursorColumn = 2 * 5 + 0;  // speed digit of visible track 2
  Key("Enter");
  Then([&] {
    // Speed list at x = 7v + 4 = 18, y 24; 16 items; the bar (0x7F) on "Spd 5".
    EXPECT_EQ(Text(24 + 1 + 5, 19, 14), "Spd 5:  91 Bpm");
    EXPECT_EQ(Attr(19, 24 + 1 + 5), 0x7F);
    EXPECT_EQ(Attr(19, 24 + 1 + 4), 0x5F);
  });
  Keys({"Down", "Enter"});  // speed 6, command kept
  Then([&] { EXPECT_EQ(Cells(0).Effect(2, 0), 0x63); });
  Keys({"Right", "Right", "Enter"});  // parameter high digit
  Then([&] {
    // Value list at x = 9v + 3 = 21, y 26; bar on (0xB4 & 0x7F) / 16 = 3.
    EXPECT_EQ(Text(26 + 1 + 3, 22, 11), "Value 30-3F");
    EXPECT_EQ(Attr(22, 26 + 1 + 3), 0x7F);
    EXPECT_EQ(Attr(22, 26 + 1), 0x1F);
  });
  Keys({"End", "Enter"});
  Then([&] { EXPECT_EQ(Cells(0).Parameter(2, 0), 0x70); });
  Keys({"Enter", "Up", "Esc"});  // cancelled: nothing changes
  Run();
  EXPECT_EQ(Cells(0).Parameter(2, 0), 0x70);
  EXPECT_EQ(editor.pattern.cursorColumn, 2 * 5 + 2);
}

struct MoveCase {
  int firstTrack, column;
  std::string key;
  int firstTrackAfter, columnAfter;
};

class CursorMoveTest : public CellModeTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(CursorMoveTest, MovesAndScrollsAtTheEdges) {
  const MoveCase& c = GetParam();
  editor.pattern.firstTrack = uint8_t(c.firstTrack);
  editor.pattern.cursorColumn = uint8_t(c.column);
  Key(c.key);
  Run();
  EXPECT_EQ(editor.pattern.firstTrack, c.firstTrackAfter);
  EXPECT_EQ(editor.pattern.cursorColumn, c.columnAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, CursorMoveTest,
    ::testing::Values(MoveCase{24, 39, "Right", 24, 39},  // last position of track 32
                      MoveCase{0, 39, "Right", 1, 35},    // tracks 2 to 9, speed digit of 9
                      MoveCase{0, 12, "Right", 0, 13}, MoveCase{0, 0, "Left", 0, 0},
                      MoveCase{5, 0, "Left", 4, 4},   // note of the new first track
                      MoveCase{0, 39, "Tab", 1, 39},  // scrolls, cursor on the new last note
                      MoveCase{24, 39, "Tab", 24, 39}, MoveCase{0, 12, "Tab", 0, 14},
                      MoveCase{0, 14, "Tab", 0, 19}, MoveCase{0, 2, "Shift+Tab", 0, 2},
                      MoveCase{3, 2, "Shift+Tab", 2, 2}, MoveCase{0, 17, "Shift+Tab", 0, 14},
                      MoveCase{7, 17, "Shift+Home", 0, 4}, MoveCase{7, 17, "Shift+End", 24, 39},
                      MoveCase{7, 17, "Shift+F6", 8, 17}, MoveCase{0, 17, "Shift+F8", 24, 17}));

TEST_F(CellModeTest, RowKeysStopAtTheEdgesOfThePattern) {
  struct Case {
    int row;
    std::string key;
    int rowAfter;
  };
  const Case cases[] = {{0, "Up", 0},     {63, "Down", 63}, {60, "PgDn", 63}, {3, "PgUp", 0},
                        {20, "PgDn", 28}, {20, "Home", 0},  {20, "End", 63},  {20, "F5", 0},
                        {20, "F6", 16},   {20, "F7", 32},   {20, "F8", 48},   {20, "F9", 63}};
  for (const Case& c : cases) {
    editor.pattern.cursorRow = uint8_t(c.row);
    Key(c.key);
    Run();
    EXPECT_EQ(editor.pattern.cursorRow, c.rowAfter) << c.row << " " << c.key;
  }
}

TEST_F(CellModeTest, ShiftArrowsWalkTheAllocatedPatterns) {
  editor.pattern.cursorRow = 7;
  Keys({"Shift+Right", "Shift+Right"});
  Then([&] { EXPECT_EQ(editor.pattern.shownPattern, 2); });
  Key("Shift+Right");  // 2 is the last of three
  Then([&] { EXPECT_EQ(editor.pattern.shownPattern, 2); });
  Keys({"Shift+Left", "Shift+Left", "Shift+Left"});
  Run();
  EXPECT_EQ(editor.pattern.shownPattern, 0);
  EXPECT_EQ(editor.pattern.cursorRow, 7);
  EXPECT_EQ(editor.soundtrack.header.orderEntry(0), 0);
}

TEST_F(CellModeTest, SoloIsAToggleOfTheOthers) {
  editor.pattern.cursorColumn = 4 * 5 + 4;  // track 5
  editor.player.muted[6] = 1;               // track 7
  Key("S");
  Then([&] {
    for (int t = 0; t < 32; ++t) EXPECT_EQ(editor.player.muted[t], t == 4 || t == 6 ? 0 : 1) << t;
  });
  Key("S");
  Run();
  for (int t = 0; t < 32; ++t) EXPECT_EQ(editor.player.muted[t], t == 6 ? 1 : 0) << t;
}

TEST_F(CellModeTest, MuteKeysToggleTheCursorsTrackAndTheVisibleOnes) {
  editor.pattern.firstTrack = 8;
  editor.pattern.cursorColumn = 2 * 5 + 1;  // track 11
  Keys({"M", "!", "*", "*", "Shift+8"});
  Run();
  for (int t = 0; t < 32; ++t)
    EXPECT_EQ(editor.player.muted[t], t == 10 || t == 8 || t == 15 ? 1 : 0) << t;
}

TEST_F(CellModeTest, PlayKeyStartsTheShownPatternInTheLastEntryAndStopsIt) {
  Key("Shift+Right");  // pattern 1
  Key("F1");
  Then([&] {
    EXPECT_EQ(editor.player.playing, player::kPlaying);
    EXPECT_EQ(editor.player.orderPos, song::kPatternPlaySlot);
    EXPECT_EQ(editor.player.followOrder, 0);
    EXPECT_EQ(editor.soundtrack.header.orderEntry(127), 1);
    EXPECT_EQ(editor.soundtrack.header.orderTranspose(127), 0);
  });
  Key("F1");
  Then([&] { EXPECT_EQ(editor.player.playing, 0); });
  Ticks(40);
  Key("F1");  // again from row 0
  Then([&] {
    EXPECT_EQ(editor.player.playing, player::kPlaying);
    EXPECT_EQ(editor.player.row, 0);
  });
  Ticks(64 * 6 + 3);  // the pattern repeats instead of running on to entry 128
  Run();
  EXPECT_EQ(editor.player.playing, player::kPlaying);
  EXPECT_EQ(editor.player.orderPos, song::kPatternPlaySlot);
}

// A drum set sounds on channel 10 with its set's program, a melodic track on channel 1; the
// drum note is released between the melodic controllers and the melodic note-on.
TEST_F(CellModeTest, DrumThenMelodicPreviewBytes) {
  Setting(song::TrackSetting::Instrument, 0, 0) = 0xF1;  // drum set 1
  Setting(song::TrackSetting::Velocity, 0, 0) = 0xE4;    // star, velocity 0x64
  Setting(song::TrackSetting::Reverb, 0, 0) = 0x11;
  Setting(song::TrackSetting::Chorus, 0, 0) = 0x22;
  Setting(song::TrackSetting::Pan, 0, 0) = 0x33;
  Setting(song::TrackSetting::Instrument, 0, 1) = 0x00;  // Piano 1: bank 0, program 0
  editor.pattern.octave = 3;
  AtNote(0, 0);
  Keys({"a", "Tab", "d"});
  Run();
  // The room set is GS program 8.
  EXPECT_EQ(recorder.Take(),
            "B9 00 00 C9 08"
            " B9 5B 11 B9 5D 22 B9 0A 33 B9 01 00 E9 00 40 99 24 64"
            " B0 00 00 C0 00 B0 5B 00 B0 5D 00 B0 0A 40 B0 01 00 E0 00 40"
            " 89 24 7F 90 28 68");
}

TEST_F(CellModeTest, PreviewProgramsByInstrumentKind) {
  struct Case {
    uint8_t instrument;
    uint16_t gmMode;
    std::string program;  // the bytes before the controllers
  };
  const Case cases[] = {{36, 0, "B0 00 10 C0 19 "},  // the second variation of program 25
                        {4, 0, "B0 00 00 C0 04 "},
                        {5, 0, "B0 00 08 C0 04 "},
                        {0xF7, 0, "B9 00 00 C9 7F "},
                        {0x1D, 1, "B0 00 00 C0 1D "},
                        {0xF4, 1, "B9 00 00 C9 00 "},
                        // Bytes no list defines play as instrument 0, as the player plays
                        // them: typed in hexadecimal beyond the GS table or General MIDI's 128
                        // programs, and 0xF9..0xFE.
                        {0xF9, 0, "B0 00 00 C0 00 "},
                        {0xC0, 0, "B0 00 00 C0 00 "},
                        {0xC0, 1, "B0 00 00 C0 00 "},
                        {0xFE, 1, "B0 00 00 C0 00 "}};
  for (const Case& c : cases) {
    Setting(song::TrackSetting::Instrument, 0, 0) = c.instrument;
    editor.midiMode.gmMode = c.gmMode;
    AtNote(0, 0);
    Keys({"a", "Space"});
    Run();
    std::string channel = c.instrument >= 0xF0 && c.instrument <= 0xF8 ? "9" : "0";
    std::string log = recorder.Take();
    EXPECT_EQ(log.substr(0, c.program.size()), c.program) << int(c.instrument);
    EXPECT_EQ(log.substr(c.program.size(), 10), "B" + channel + " 5B 00 B") << int(c.instrument);
  }
}

// The bank select and program change of the preview and those the player sends when it plays
// the same note, for every instrument byte and both instrument modes.
TEST_F(CellModeTest, PreviewSendsTheBankAndProgramThePlayerSends) {
  // The bank and program of the first bank select followed by a program change from `from` on.
  auto firstProgram = [&](size_t from) {
    const std::vector<uint8_t>& b = recorder.bytes;
    for (size_t i = from; i + 4 < b.size(); ++i) {
      if ((b[i] & 0xF0) == 0xB0 && b[i + 1] == 0x00 && (b[i + 3] & 0xF0) == 0xC0)
        return std::to_string(b[i + 2]) + "/" + std::to_string(b[i + 4]);
    }
    return std::string("none");
  };
  for (uint16_t gmMode : {0, 1}) {
    for (int instrument = 0; instrument < 0xFF; ++instrument) {
      Setting(song::TrackSetting::Instrument, 0, 0) = uint8_t(instrument);
      editor.midiMode.gmMode = gmMode;
      AtNote(0, 0);
      recorder.Take();
      size_t preview = recorder.bytes.size();
      size_t played = 0;
      Keys({"a", "Space"});
      Then([&] { played = recorder.bytes.size(); });
      Keys({"F1"});
      Ticks(2);
      Keys({"F1"});
      Run();
      EXPECT_EQ(firstProgram(preview), firstProgram(played))
          << "instrument " << instrument << " gm " << gmMode;
    }
  }
}

TEST_F(CellModeTest, TrackWithoutInstrumentSendsNothing) {
  Setting(song::TrackSetting::Instrument, 0, 0) = 0xFF;
  AtNote(0, 0);
  Keys({"a", "s"});
  Run();
  EXPECT_EQ(Note(0, 0), 37);
  EXPECT_EQ(Note(0, 1), 39);
  EXPECT_EQ(recorder.Take(), "");
}

// Every way out of the note: Space and '-', a pick list, Ctrl+Enter, F1, Esc.
TEST_F(CellModeTest, PreviewNoteIsReleasedByEveryReleaseKey) {
  const std::vector<std::vector<std::string>> releases = {
      {"Space"}, {"-"}, {"Left", "Enter", "Esc"}, {"Ctrl+Enter"}, {"F1"}, {"Esc"}};
  for (const auto& keys : releases) {
    AtNote(0, 0);
    editor.pattern.octave = 4;
    Key("a");
    Then([&] { recorder.Take(); });
    Keys(keys);
    Run();
    std::string log = recorder.Take();
    EXPECT_EQ(log.substr(0, 8), "80 30 7F") << keys[0];
    EXPECT_EQ(editor.patternEditing.previewNote, kNoPreviewNote) << keys[0];
    if (editor.player.playing) editor.player.Stop();
    recorder.Take();
  }
}

TEST_F(CellModeTest, NoPreviewWhileThePlayerPlays) {
  AtNote(0, 0);
  Keys({"F1", "a"});
  Then([&] { recorder.Take(); });
  Keys({"s", "=", "Space"});
  Run();
  EXPECT_EQ(Note(0, 0), 37);
  EXPECT_EQ(Note(0, 1), 39);
  EXPECT_EQ(Note(0, 2), song::kNoteCut);
  EXPECT_EQ(Note(0, 3), 0);
  EXPECT_EQ(editor.pattern.cursorRow, 4);
  EXPECT_EQ(recorder.Take(), "");
}

// While the cursor follows the music the row and pattern keys are refused; F5 sets the row,
// which the next tick takes back; entry keys write where the player last played.
TEST_F(CellModeTest, KeysIgnoredWhileTracing) {
  editor.pattern.traceMode = 1;
  AtNote(0, 0);
  Key("F1");
  Ticks(6 * 5 + 1);  // five rows played, the sixth started
  Then([&] { ASSERT_EQ(editor.pattern.cursorRow, 5); });
  for (const char* key : {"Up", "Down", "PgUp", "PgDn", "Home", "End", "Shift+Right", "Shift+Left",
                          "Shift+Down", "Shift+Up", "T"}) {
    Key(key);
    Then([&, key] {
      EXPECT_EQ(editor.pattern.cursorRow, 5) << key;
      EXPECT_EQ(editor.pattern.shownPattern, 0) << key;
      EXPECT_EQ(editor.pattern.traceMode, 1) << key;
      EXPECT_EQ(editor.pattern.marking, 0) << key;
    });
  }
  Key("F8");
  Then([&] { EXPECT_EQ(editor.pattern.cursorRow, 48); });
  Ticks(1);
  Then([&] { EXPECT_EQ(editor.pattern.cursorRow, 5); });
  Key("a");
  Run();
  EXPECT_EQ(Note(0, 5), 37);
  EXPECT_EQ(editor.pattern.cursorRow, 5);
}

TEST_F(CellModeTest, TraceKeyTogglesOnlyWhileStopped) {
  Key("T");
  Then([&] { EXPECT_EQ(editor.pattern.traceMode, 1); });
  Keys({"T", "F1", "T"});
  Run();
  EXPECT_EQ(editor.pattern.traceMode, 0);
}

// In the window a keystroke also tells its place on the US keyboard: the piano keys play by
// place, so an AZERTY or QWERTZ keyboard plays the same notes from the same keys, while every
// other key keeps the character its layout prints.
TEST_F(CellModeTest, PianoKeysPlayByTheirUsPlace) {
  struct Case {
    const char* what;
    uint8_t character, scan;
    char usPosition;
    uint8_t heldFlags;
    uint8_t note;  // 0: nothing entered
  };
  const Case cases[] = {
      {"AZERTY q in the US a place", 'q', 0x10, 'a', 0, 37},
      {"AZERTY a in the US q place", 'a', 0x1E, 'q', 0, 0},
      {"AZERTY z in the US w place", 'z', 0x2C, 'w', 0, 38},
      {"QWERTZ umlaut in the US ' place", 0, 0, '\'', 0, 37 + 17},
      {"Caps Lock Q in the US a place", 'Q', 0x10, 'a', 0, 0},
      {"Shift held in the US a place", 'Q', 0x10, 'a', pc::kLeftShift, 0},
      {"US pair by its character", 'h', 0x23, 0, 0, 37 + 9},
  };
  for (const Case& c : cases) {
    WritableCells(0).SetNote(0, 0, 0);
    AtNote(0, 0);
    editor.pattern.octave = 3;
    pc::BiosKey key{c.character, c.scan, c.heldFlags, c.usPosition};
    script.steps.push_back([key](pc::Machine& m) { m.keyboard.Push(key); });
    Run();
    EXPECT_EQ(Note(0, 0), c.note) << c.what;
  }
  // Away from the note position the layout's character counts: AZERTY a is a hex digit there.
  editor.pattern.cursorColumn = 0;
  editor.pattern.cursorRow = 0;
  pc::BiosKey a{'a', 0x10, 0, 'q'};
  script.steps.push_back([a](pc::Machine& m) { m.keyboard.Push(a); });
  Run();
  EXPECT_EQ(Cells(0).Effect(0, 0), 0xA0);
}

TEST_F(CellModeTest, EscLeavesWithTheRowAndFirstTrackReset) {
  editor.pattern.firstTrack = 9;
  editor.pattern.cursorRow = 30;
  editor.pattern.octave = 5;
  Key("Esc");
  Run();
  EXPECT_EQ(editor.pattern.cursorRow, 0);
  EXPECT_EQ(editor.pattern.firstTrack, 0);
  EXPECT_EQ(editor.pattern.octave, 5);
  EXPECT_TRUE(script.steps.empty());
}

}  // namespace
}  // namespace editor::testing
