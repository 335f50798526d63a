// A MIDI keyboard in the pattern editor, in process: its notes enter the cell mode's notes as
// the note keys of the same pitch do (the cell, the cursor's step, what the undo history and
// the journal are told, the preview's bytes), whatever octave is set; notes above B-7 are
// refused; a chord enters its first note and sounds the rest; the note-off ends the preview;
// thru sends whole messages that never split the player's own.
#include "editor/pattern/midi_keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "editor/timer/live_displays.h"
#include "pattern_rig.h"
#include "player/tests/midi_stream.h"
#include "song/instrument_tables.h"

namespace editor::testing {
namespace {

// Everything the edit door tells its listeners, the undo history and the journal among them, as
// text: both are made only from these calls, so equal traces make equal steps and records.
class EditTrace : public SongEditListener {
 public:
  void ActionBegun(EditAction action) override { text += "begin " + std::to_string(int(action)); }
  void ActionEnded() override { text += " end;"; }
  void ByteChanged(const SongPlace& place, uint8_t before, uint8_t after) override {
    text += " " + std::to_string(place.block) + ":" + std::to_string(place.offset) + " " +
            std::to_string(before) + ">" + std::to_string(after);
  }
  void PatternAllocated(int pattern) override { text += " alloc " + std::to_string(pattern); }
  void SongReplacing(EditAction) override { text += " replacing"; }
  void SongReplaced() override { text += " replaced"; }
  std::string text;
};

// What one entry left behind.
struct Outcome {
  std::string trace;
  std::string midi;
  uint8_t note = 0;
  int cursorRow = 0;
  size_t undoSteps = 0;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "[" << o.trace << "] midi [" << o.midi << "] note " << int(o.note) << " row "
             << o.cursorRow << " steps " << o.undoSteps;
}

class MidiKeyboardRig : public PatternRig {
 public:
  MidiKeyboardRig() {
    editor.stage = StartupStage::SongReady;
    InstallMidiKeyboard(editor);
    editor.edits.AddListener(&trace);
    baseSteps = editor.history.Steps();
  }
  ~MidiKeyboardRig() override { editor.edits.RemoveListener(&trace); }
  void TestBody() override {}
  using PatternRig::Cells;
  using PatternRig::editor;
  using PatternRig::Key;
  using PatternRig::MidiIn;
  using PatternRig::recorder;
  using PatternRig::Run;
  using PatternRig::script;
  using PatternRig::Setting;
  using PatternRig::Text;
  using PatternRig::Then;
  using PatternRig::Ticks;
  using PatternRig::WritableCells;

  void AtNote(int track, int row) {
    editor.pattern.cursorColumn = uint8_t(track * 5 + 4);
    editor.pattern.cursorRow = uint8_t(row);
  }
  Outcome Take(int track, int row) {
    Outcome o{trace.text, recorder.Take(), Cells(0).Note(track, row), editor.pattern.cursorRow,
              editor.history.Steps() - baseSteps};
    trace.text.clear();
    return o;
  }

  EditTrace trace;
  size_t baseSteps = 0;  // the steps of the rig's own patterns
};

constexpr const char* kNoteKeys = "awsedftgyhuj";

// The same note by its key (the octave set to the note's own) and from the MIDI keyboard (with
// another octave set): everything the entry does is the same.
TEST(MidiKeyboard, ANoteOnEntersItsNoteAsItsKeyDoesWhateverTheOctave) {
  struct Case {
    int key;        // MIDI key
    int setOctave;  // the octave set when the MIDI note comes
  };
  const Case cases[] = {{0, 7}, {11, 7}, {12, 0}, {60, 3}, {61, 5}, {84, 0}, {95, 0}, {95, 7}};
  for (const Case& c : cases) {
    MidiKeyboardRig typed;
    typed.AtNote(2, 5);
    typed.editor.pattern.octave = uint8_t(c.key / 12);
    typed.Key(std::string(1, kNoteKeys[c.key % 12]));
    typed.Run();
    Outcome byKey = typed.Take(2, 5);

    MidiKeyboardRig played;
    played.AtNote(2, 5);
    played.editor.pattern.octave = uint8_t(c.setOctave);
    played.MidiIn({0x90, uint8_t(c.key), 0x50});
    played.Run();
    Outcome byMidi = played.Take(2, 5);

    EXPECT_EQ(byMidi.note, c.key + 1) << c.key;
    EXPECT_EQ(byMidi.cursorRow, 6) << c.key;
    EXPECT_EQ(byMidi.undoSteps, 1u) << c.key;
    EXPECT_EQ(byMidi, byKey) << c.key;
    // The octave the user set stays set.
    EXPECT_EQ(played.editor.pattern.octave, c.setOctave) << c.key;
  }
}

TEST(MidiKeyboard, ANoteAboveBSevenIsRefusedOnTheMessageLineNotClipped) {
  for (int key : {96, 100, 127}) {
    MidiKeyboardRig rig;
    rig.AtNote(0, 5);
    rig.MidiIn({0x90, uint8_t(key), 0x40});
    rig.MidiIn({0x80, uint8_t(key), 0x40});
    rig.Then([&] {
      EXPECT_NE(rig.Text(kIllegalJumpRow).find("MIDI note above B-7"), std::string::npos)
          << rig.Text(kIllegalJumpRow);
    });
    rig.Run();
    Outcome o = rig.Take(0, 5);
    EXPECT_EQ(o, (Outcome{"", "", 0, 5, 0})) << key;
  }
}

// C-E-G: the C is entered and previewed; E and G sound on the preview's channel only; each
// note-off ends its own note, the C's the preview. The next note enters on the next row.
TEST(MidiKeyboard, AChordEntersItsFirstNoteAndSoundsTheOthers) {
  MidiKeyboardRig rig;
  rig.AtNote(1, 0);
  rig.MidiIn({0x90, 0x3C, 0x50});
  rig.Then([&] { EXPECT_EQ(rig.Take(1, 0).cursorRow, 1); });
  rig.MidiIn({0x90, 0x40, 0x51});
  rig.MidiIn({0x91, 0x43, 0x52});  // the input's channel does not matter
  rig.Then([&] {
    Outcome o = rig.Take(1, 1);
    EXPECT_EQ(o.trace, "");
    EXPECT_EQ(o.midi, "90 40 51 90 43 52");
    EXPECT_EQ(o.note, 0);
    EXPECT_EQ(o.cursorRow, 1);
  });
  rig.MidiIn({0x80, 0x40, 0x00});
  rig.MidiIn({0x90, 0x3C, 0x00});  // a note-on of velocity 0 is a note-off
  rig.MidiIn({0x80, 0x43, 0x00});
  rig.Then([&] { EXPECT_EQ(rig.recorder.Take(), "80 40 40 80 3C 7F 80 43 40"); });
  rig.MidiIn({0x90, 0x3E, 0x50});
  rig.Run();
  EXPECT_EQ(rig.Cells(0).Note(1, 0), 0x3C + 1);
  EXPECT_EQ(rig.Cells(0).Note(1, 1), 0x3E + 1);
  EXPECT_EQ(rig.editor.history.Steps() - rig.baseSteps, 2u);
}

// The preview of a MIDI note lasts until its note-off, not until a tick or a computer key's
// release; the pedal, the wheel and the bender reach the preview's channel meanwhile (a drum
// set's: channel 10).
TEST(MidiKeyboard, TheNoteOffEndsThePreviewAndControlsPassThrough) {
  MidiKeyboardRig rig;
  rig.Setting(song::TrackSetting::Instrument, 0, 3) = song::kFirstDrumSet;
  rig.AtNote(3, 0);
  rig.MidiIn({0x90, 0x24, 0x50});
  rig.Then([&] { rig.recorder.Take(); });
  rig.Ticks(40);
  rig.MidiIn({0xB0, 0x40, 0x7F});
  rig.MidiIn({0xB5, 0x01, 0x20});
  rig.MidiIn({0xE0, 0x10, 0x50});
  rig.MidiIn({0xB0, 0x07, 0x10});  // other controllers are not passed on
  rig.MidiIn({0xC0, 0x05});        // nor program changes
  rig.Then([&] { EXPECT_EQ(rig.recorder.Take(), "B9 40 7F B9 01 20 E9 10 50"); });
  rig.MidiIn({0x80, 0x24, 0x40});
  rig.Then([&] { EXPECT_EQ(rig.recorder.Take(), "89 24 7F"); });
  rig.MidiIn({0x80, 0x24, 0x40});  // a second note-off ends nothing
  rig.Run();
  EXPECT_EQ(rig.recorder.Take(), "");
}

// Away from the note position nothing is entered: the notes sound through the cursor track's
// instrument, its program and settings sent first as the preview sends them (instrument 5 is
// bank 8, program 4).
TEST(MidiKeyboard, AtADigitPositionNotesSoundThroughTheTracksInstrument) {
  MidiKeyboardRig rig;
  rig.Setting(song::TrackSetting::Instrument, 0, 0) = 5;
  rig.editor.pattern.cursorColumn = 1;  // the command digit of track 0
  rig.MidiIn({0x90, 0x3C, 0x50});
  rig.MidiIn({0x90, 0x40, 0x51});
  rig.MidiIn({0x80, 0x3C, 0x00});
  rig.MidiIn({0x80, 0x40, 0x00});
  rig.Run();
  EXPECT_EQ(rig.recorder.Take(),
            "B0 00 08 C0 04 B0 5B 00 B0 5D 00 B0 0A 40 B0 01 00 E0 00 40 90 3C 50 90 40 51 "
            "80 3C 40 80 40 40");
  EXPECT_EQ(rig.trace.text, "");
}

// Outside the pattern editor the notes go to channel 1 as they come, with no program change.
TEST(MidiKeyboard, OutsideThePatternEditorNotesSoundOnChannelOne) {
  MidiKeyboardRig rig;
  for (std::vector<uint8_t> message :
       {std::vector<uint8_t>{0x93, 0x3C, 0x50}, {0xB3, 0x40, 0x7F}, {0x83, 0x3C, 0x10}}) {
    pc::MidiInEvent event;
    event.length = 3;
    std::copy(message.begin(), message.end(), event.bytes.begin());
    HandleMidiInput(rig.editor, event);
  }
  EXPECT_EQ(rig.recorder.Take(), "90 3C 50 B0 40 7F 80 3C 40");
}

// A busy pattern plays (F1) while thousands of random messages come in between interrupts:
// every message of the stream stays whole, nothing is entered, and every thru note is ended.
TEST(MidiKeyboard, ThruWhilePlayingNeverSplitsThePlayersMessages) {
  MidiKeyboardRig rig;
  song::PatternView cells = rig.WritableCells(0);
  for (int t = 0; t < song::kTracks; ++t)
    for (int r = 0; r < song::kRows; ++r) cells.SetNote(t, r, uint8_t(1 + (t * 7 + r * 5) % 96));
  rig.recorder.Take();
  rig.AtNote(0, 0);
  rig.Key("F1");
  std::mt19937 random(23);
  for (int i = 0; i < 10000; ++i) {
    uint8_t status = uint8_t(0x80 + random() % 0x70);
    uint8_t length = pc::ChannelMessageLength(status);
    std::vector<uint8_t> message{status, uint8_t(random() % 128)};
    if (length == 3) message.push_back(uint8_t(random() % 128));
    rig.MidiIn(message);
    if (i % 7 == 0) rig.Ticks(1);
  }
  for (int key = 0; key < 128; ++key) rig.MidiIn({0x80, uint8_t(key), 0});
  rig.Key("F1");
  rig.Run();
  size_t playerBytes =
      std::count(rig.recorder.fromInterrupt.begin(), rig.recorder.fromInterrupt.end(), true);
  EXPECT_GT(playerBytes, 10000u) << "the pattern did not play";
  EXPECT_EQ(player::testing::CheckStream(rig.recorder.bytes), "");
  const std::string noteAction = "begin " + std::to_string(int(EditAction::Note));
  EXPECT_EQ(rig.trace.text.find(noteAction), std::string::npos) << "something was entered";
  // Every note-on the main flow sent on channel 1 was matched by a note-off on its key.
  std::vector<int> sounding(128, 0);
  for (size_t i = 0; i + 2 < rig.recorder.bytes.size(); ++i) {
    if (rig.recorder.fromInterrupt[i]) continue;
    uint8_t b = rig.recorder.bytes[i];
    uint8_t key = rig.recorder.bytes[i + 1];
    if (b == 0x90 && rig.recorder.bytes[i + 2] != 0) sounding[key] = 1;
    if (b == 0x80) sounding[key] = 0;
  }
  for (int key = 0; key < 128; ++key) EXPECT_EQ(sounding[key], 0) << key;
}

// Live recording: the note lands on the row that was playing at its timestamp, to the nearest
// row, at speeds 1, 6 and 15; a fraction f of a row's length after the start of row R.
TEST(MidiKeyboard, ALiveNoteLandsOnTheRowPlayingAtItsTime) {
  const double fractions[] = {0, 0.25, 0.49, 0.5, 0.75, -0.4, -0.6};
  for (int speed : {1, 6, 15}) {
    for (double f : fractions) {
      SCOPED_TRACE("speed " + std::to_string(speed) + " f " + std::to_string(f));
      MidiKeyboardRig rig;
      rig.WritableCells(0).SetEffect(0, 0, uint8_t(speed << 4));
      rig.AtNote(2, 0);
      rig.Key("Ctrl+r");
      rig.Key("F1");
      rig.Ticks(speed * 5);
      int expected = -1;
      rig.script.steps.push_back([&](pc::Machine& m) {
        const auto& start = rig.editor.midiKeyboard.rowStarts.back();
        int64_t length = int64_t(speed) * m.pit.PeriodNs();
        // Row 0 plays at the first interrupt after F1 and each row lasts `speed` of them: the
        // fifth row began speed - 1 interrupts ago.
        EXPECT_EQ(start.row, 4);
        EXPECT_NEAR(double(start.ns), double(m.NowNs() - (speed - 1) * m.pit.PeriodNs()), 1000);
        pc::MidiInEvent event;
        event.length = 3;
        event.bytes = {0x90, 0x30, 0x40};
        event.timeNs = start.ns + int64_t(f * double(length));
        expected = (start.row + (f >= 0.5 ? 1 : f < -0.5 ? -1 : 0) + 64) % 64;
        m.midiIn.Push(event);
      });
      rig.Then([&] {
        ASSERT_GE(expected, 0);
        for (int row = 0; row < 64; ++row)
          EXPECT_EQ(rig.Cells(0).Note(2, row), row == expected ? 0x31 : 0) << row;
      });
      rig.Run();
    }
  }
}

// The notes of one take are one undo step, whatever their number; a key ends the take. Without
// the record key, or when the music plays the song rather than the pattern, nothing lands.
TEST(MidiKeyboard, ATakeIsOneUndoStepAndNeedsTheRecordKey) {
  MidiKeyboardRig rig;
  rig.AtNote(1, 0);
  rig.Key("F1");
  rig.Ticks(10);
  rig.MidiIn({0x90, 0x30, 0x40});  // not armed: thru only
  rig.Key("F1");
  rig.Key("Ctrl+r");
  rig.Key("F1");
  size_t before = 0;
  rig.Then([&] { before = rig.editor.history.Steps(); });
  for (uint8_t key : {0x31, 0x32, 0x33}) {
    rig.Ticks(13);
    rig.MidiIn({0x90, key, 0x40});
    rig.MidiIn({0x80, key, 0x40});
  }
  rig.Key("F1");  // stops the music, and ends the take
  rig.Then([&] {
    EXPECT_EQ(rig.editor.history.Steps(), before + 1);
    int notes = 0;
    for (int row = 0; row < 64; ++row) notes += rig.Cells(0).Note(1, row) != 0;
    EXPECT_EQ(notes, 3);
  });
  rig.Key("Ctrl+z");
  rig.Run();
  for (int row = 0; row < 64; ++row) EXPECT_EQ(rig.Cells(0).Note(1, row), 0) << row;
}

// A chord played into a take lands its first note; the others sound. Overlapping notes of a
// legato line land on their own rows.
TEST(MidiKeyboard, ATakesChordLandsItsFirstNoteAndALegatoLineLandsEveryNote) {
  MidiKeyboardRig rig;
  rig.AtNote(1, 0);
  rig.Key("Ctrl+r");
  rig.Key("F1");
  rig.Ticks(12);  // row 2 plays
  rig.MidiIn({0x90, 0x30, 0x40});
  rig.MidiIn({0x90, 0x34, 0x40});
  rig.MidiIn({0x90, 0x37, 0x40});
  rig.Ticks(12);  // row 4: the chord is still held, the next note overlaps it
  rig.MidiIn({0x90, 0x39, 0x40});
  rig.Then([&] {
    EXPECT_EQ(rig.Cells(0).Note(1, 2), 0x31);
    EXPECT_EQ(rig.Cells(0).Note(1, 4), 0x3A);
    int notes = 0;
    for (int row = 0; row < 64; ++row) notes += rig.Cells(0).Note(1, row) != 0;
    EXPECT_EQ(notes, 2);
  });
  rig.Run();
}

// With note-offs recorded as cuts, the note-off of the take's last note lands a cut in the same
// track at the row playing when it came, within the take's one undo step; a row that has a note
// of the take keeps it, and the note-offs of notes the track no longer sounds cut nothing. At
// speed 6, the interrupt 12 + 6 k after F1 is nearest to row 2 + k, the one after 14 to row 2.
TEST(MidiKeyboard, ATakesNoteOffsLandCutsWhenAskedFor) {
  struct Event {
    int tick;  // interrupts after F1
    uint8_t status, key;
    uint8_t velocity = 0x40;
  };
  struct Case {
    const char* name;
    bool cuts;
    std::vector<Event> events;
    std::vector<std::pair<int, uint8_t>> cells;  // row, note byte of track 1; the rest empty
  };
  const uint8_t cut = song::kNoteCut;
  const Case cases[] = {
      {"a held note ends with a cut",
       true,
       {{12, 0x90, 0x30}, {30, 0x80, 0x30}},
       {{2, 0x31}, {5, cut}}},
      {"a velocity 0 note-on is a note-off",
       true,
       {{12, 0x90, 0x30}, {24, 0x90, 0x30, 0}},
       {{2, 0x31}, {4, cut}}},
      {"not asked for: no cut", false, {{12, 0x90, 0x30}, {30, 0x80, 0x30}}, {{2, 0x31}}},
      {"a note shorter than its row leaves no cut",
       true,
       {{12, 0x90, 0x30}, {14, 0x80, 0x30}},
       {{2, 0x31}}},
      {"legato: the earlier note's off would cut the later one",
       true,
       {{12, 0x90, 0x30}, {24, 0x90, 0x32}, {30, 0x80, 0x30}, {42, 0x80, 0x32}},
       {{2, 0x31}, {4, 0x33}, {7, cut}}},
      {"a chord: the entered note's off cuts, the others' do not",
       true,
       {{12, 0x90, 0x30},
        {12, 0x90, 0x34},
        {12, 0x90, 0x37},
        {18, 0x80, 0x34},
        {24, 0x80, 0x30},
        {36, 0x80, 0x37}},
       {{2, 0x31}, {4, cut}}},
      {"a later note takes the cut's row",
       true,
       {{12, 0x90, 0x30}, {18, 0x80, 0x30}, {18, 0x90, 0x32}, {30, 0x80, 0x32}},
       {{2, 0x31}, {3, 0x33}, {5, cut}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MidiKeyboardRig rig;
    rig.editor.midiKeyboard.noteOffsAsCuts = c.cuts;
    rig.AtNote(1, 0);
    rig.Key("Ctrl+r");
    rig.Key("F1");
    size_t before = 0;
    rig.Then([&] { before = rig.editor.history.Steps(); });
    int tick = 0;
    for (const Event& e : c.events) {
      rig.Ticks(e.tick - tick);
      tick = e.tick;
      rig.MidiIn({e.status, e.key, e.velocity});
    }
    rig.Key("F1");
    rig.Then([&] { EXPECT_EQ(rig.editor.history.Steps(), before + 1); });
    rig.Run();
    std::vector<uint8_t> expected(64, 0);
    for (const auto& [row, note] : c.cells) expected[size_t(row)] = note;
    for (int row = 0; row < 64; ++row)
      EXPECT_EQ(rig.Cells(0).Note(1, row), expected[size_t(row)]) << row;
  }
}

// The input gone: the interrupt that hears it ends every note the input held sounding (the
// entered note's preview and a chord's thru note: their note-offs will never come) and says so;
// its return is said too. A note-off that does come after all ends nothing twice.
TEST(MidiKeyboard, TheInputGoneReleasesItsNotes) {
  MidiKeyboardRig rig;
  rig.AtNote(1, 0);
  rig.MidiIn({0x90, 0x3C, 0x50});
  rig.MidiIn({0x90, 0x40, 0x50});
  rig.Then([&] {
    rig.recorder.Take();
    rig.editor.machine.notices.Post(pc::HostNotice::MidiInGone);
    rig.editor.machine.FireTimerInterrupt();
    EXPECT_EQ(rig.recorder.Take(), "80 40 40 80 3C 7F");
    EXPECT_NE(rig.Text(kIllegalJumpRow).find("MIDI in gone"), std::string::npos);
  });
  rig.MidiIn({0x80, 0x3C, 0x40});
  rig.MidiIn({0x80, 0x40, 0x40});
  rig.Then([&] {
    EXPECT_EQ(rig.recorder.Take(), "");
    rig.editor.machine.notices.Post(pc::HostNotice::MidiInBack);
    rig.editor.machine.FireTimerInterrupt();
    EXPECT_NE(rig.Text(kIllegalJumpRow).find("MIDI in back"), std::string::npos);
  });
  // The next note enters as ever.
  rig.MidiIn({0x90, 0x3E, 0x50});
  rig.Run();
  EXPECT_EQ(rig.Cells(0).Note(1, 0), 0x3D);
  EXPECT_EQ(rig.Cells(0).Note(1, 1), 0x3F);
}

}  // namespace
}  // namespace editor::testing
