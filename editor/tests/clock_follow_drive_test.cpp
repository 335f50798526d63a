// The editor following an outside MIDI clock (NOTEWRIGHT_SYNC=in), as a user meets it through
// the script driver's clock lines: the rows keep the clock's time, the master's transport moves
// the player, a lost clock holds it and says so, and with sync off nothing of it runs.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "editor/tests/drive_run.h"
#include "editor/tests/menu_drive.h"
#include "editor/tests/track_bytes.h"

namespace editor::testing {
namespace {

using menu_drive::Menu;
using menu_drive::Session;

const std::map<std::string, std::string> kSyncIn = {{"NOTEWRIGHT_SYNC", "in"}};
constexpr int kFirstNote = 30;
constexpr int kFirstKey = 0x1D;  // the key note 30 sounds (the editor's notes count from 1)

// Pattern 0 plays the note 30 + r on row r of track 0, and the structure goes back to it for
// ever, so that each note-on says which row of the structure sounds.
TrackBytes RowNotesSong() {
  std::vector<uint8_t> block(6144, 0);
  for (int r = 0; r < 64; ++r) block[size_t(128 + r)] = uint8_t(kFirstNote + r);
  TrackBytes song = FreshSoundtrack(1994, 5, 6);
  song.PutText(0x0F, 32, "Rows");
  song.AddPattern(PatternCode(block));
  song.Put8(0x453, 0);
  song.Put8(0x454, 0xFE);
  song.Put8(0x4D4, 0);
  return song;
}

struct NoteOn {
  double timeNs;
  int key;
};

struct FollowRun {
  DriveResult result;
  std::vector<NoteOn> notes;      // every note-on of track 0 in the midi-times dumps
  std::vector<std::string> midi;  // those dumps' lines
};

// Loads the song, then runs `script`; its midi-times lines are read for note-ons.
FollowRun Follow(const std::string& script,
                 const std::map<std::string, std::string>& variables = kSyncIn) {
  EditorDrive drive;
  drive.WriteFile("ROWS.TRK", RowNotesSong().Bytes());
  FollowRun run;
  run.result = Session(drive, Menu(0) + "key Enter\nmidi\n" + script, {"/MIDI330"}, variables);
  EXPECT_EQ(run.result.status, 0) << run.result.output;
  for (const std::string& line : run.result.Lines()) {
    const size_t at = line.find(" @");
    if (at == std::string::npos) continue;
    run.midi.push_back(line);
    const double timeNs = std::stod(line.substr(at + 2)) * 1000;
    const std::string bytes = line.substr(line.find(':') + 1);
    // " 90 KK VV" with a velocity: the note-on of channel 0.
    for (size_t p = bytes.find(" 90 "); p != std::string::npos; p = bytes.find(" 90 ", p + 1)) {
      if (p + 9 > bytes.size() || bytes.substr(p + 7, 2) == "00") continue;
      run.notes.push_back({timeNs, std::stoi(bytes.substr(p + 4, 2), nullptr, 16)});
    }
  }
  return run;
}

// The rows' onsets against the ideal clock: the spread of (onset - ideal) over the rows and
// the root mean square of the rows' lengths against the ideal, in ms.
struct Fit {
  double spreadMs = 0;
  double lengthRmsMs = 0;
};

Fit Against(const std::vector<NoteOn>& notes, size_t from, const std::vector<double>& idealRows) {
  double low = 1e300, high = -1e300, squares = 0;
  int lengths = 0;
  for (size_t r = from; r < notes.size() && r < idealRows.size(); ++r) {
    const double offset = notes[r].timeNs - idealRows[r];
    low = std::min(low, offset);
    high = std::max(high, offset);
    if (r > from) {
      const double error =
          (notes[r].timeNs - notes[r - 1].timeNs) - (idealRows[r] - idealRows[r - 1]);
      squares += error * error;
      ++lengths;
    }
  }
  return {(high - low) / 1e6, lengths ? std::sqrt(squares / lengths) / 1e6 : 0};
}

// The ideal times of every sixth clock (the rows) from the Start on, relative to the clock
// before the run: `steady` clocks at `bpm`, then a run whose tempo goes to `bpmEnd`.
std::vector<double> IdealRows(int clocks, double bpm, double bpmEnd) {
  std::vector<double> rows;
  double t = 0;
  for (int k = 0; k < clocks; ++k) {
    const double along = clocks > 1 ? double(k) / (clocks - 1) : 0;
    t += 60e9 / ((bpm + (bpmEnd - bpm) * along) * 24);
    if (k % 6 == 0) rows.push_back(t);
  }
  return rows;
}

// The rows keep the clock at 90, 120 and 173.2 BPM through +-1 ms of jitter, and through a
// ramp: every row on its clock within a fraction of the jitter, their lengths steadier than
// the clock's (unsmoothed they would vary by 0.67 ms root mean square).
TEST(EditorClockFollow, RowsKeepTheClockThroughJitterAndARamp) {
  struct Case {
    double bpm, bpmEnd;
  };
  for (const Case c : {Case{90, 90}, Case{120, 120}, Case{173.2, 173.2}, Case{120, 150}}) {
    SCOPED_TRACE(::testing::Message() << c.bpm << " to " << c.bpmEnd << " BPM");
    const int clocks = 6 * 200;
    char line[96];
    std::snprintf(line, sizeof line, "clocks %d %g %g jitter 1 11\n", clocks, c.bpm, c.bpmEnd);
    FollowRun run =
        Follow("clocks 96 " + std::to_string(c.bpm) + "\nclock-in FA\n" + line + "midi-times\n");
    ASSERT_GE(run.notes.size(), 190u);
    // Row r sounds note 30 + r of the pattern (it repeats every 64 rows).
    for (size_t r = 0; r < run.notes.size(); ++r)
      ASSERT_EQ(run.notes[r].key, kFirstKey + int(r % 64)) << r;
    // After two beats of settling.
    const Fit fit = Against(run.notes, 8, IdealRows(clocks, c.bpm, c.bpmEnd));
    EXPECT_LT(fit.spreadMs, c.bpm == c.bpmEnd ? 1.5 : 4.0);
    EXPECT_LT(fit.lengthRmsMs, 0.35);
  }
}

// Start plays row 0 on the first clock after it; Stop releases every note at once; the song
// position then says where Continue plays from, in rows of the structure as played (70 is
// row 6 of the second round of the loop); Continue without one plays on where it stopped.
// (The note numbers say the row: 64 rows a round.)
TEST(EditorClockFollow, TransportMovesThePlayer) {
  FollowRun run = Follow(
      "clocks 60 120\nclock-in FA\nclocks 25 120\n"  // rows 0 to 4
      "clock-in FC\nmidi-times\n"
      "clock-in F2 46 00\nclocks 12 120\nclock-in FB\nclocks 13 120\n"  // rows 70, 71, 72
      // Stopped on row 72's first clock: its other five come first, then row 73.
      "clock-in FC\nclocks 12 120\nclock-in FB\nclocks 5 120\nmidi-times\nclocks 2 120\n"
      "midi-times\n");
  std::vector<int> keys;
  for (const NoteOn& note : run.notes) keys.push_back(note.key - kFirstKey);
  EXPECT_EQ(keys, (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8, 9}))
      << ::testing::PrintToString(run.midi);
  // The Stop's interrupt comes at once and releases every note (all notes off on channel 0).
  bool released = false;
  for (const std::string& line : run.midi)
    if (line.find("B0 7B") != std::string::npos) released = true;
  EXPECT_TRUE(released);
}

// A clock gone while the music plays: the rows go on for at most a row's worth of clocks, then
// wait; after two seconds the player holds, its notes released, the message line saying so;
// the clock's return plays on from the next row.
TEST(EditorClockFollow, ALostClockHoldsThePlayerUntilItReturns) {
  EditorDrive drive;
  drive.WriteFile("ROWS.TRK", RowNotesSong().Bytes());
  // 2.3 s of interrupts at the last tempo (one a clock: 20.8 ms) without a clock.
  DriveResult result = Session(drive,
                               Menu(0) +
                                   "key Enter\n"
                                   "clocks 60 120\nclock-in FA\nclocks 30 120\nmidi\n"
                                   "tick 110\nmidi\nscreen\n"
                                   "tick 40\nmidi\n"
                                   "clocks 12 120\nmidi\nscreen\n",
                               {"/MIDI330"}, kSyncIn);
  ASSERT_EQ(result.status, 0) << result.output;
  const std::vector<std::string> lines = result.Lines();
  size_t screenAt = 0;
  while (screenAt < lines.size() && lines[screenAt].find("Notewright") == std::string::npos)
    ++screenAt;
  ASSERT_LT(screenAt, lines.size());
  std::string held;
  for (size_t i = screenAt; i < screenAt + 50 && i < lines.size(); ++i) held += lines[i] + "\n";
  EXPECT_NE(held.find("No MIDI clock: holding"), std::string::npos) << held;
  // The hold's interrupt released the notes; the 40 interrupts after it sent nothing.
  std::string beforeScreen;
  for (size_t i = 0; i < screenAt; ++i) beforeScreen += lines[i] + "\n";
  EXPECT_NE(beforeScreen.find("B0 7B 7F"), std::string::npos);
  size_t quiet = screenAt + 50;
  ASSERT_LT(quiet, lines.size());
  EXPECT_EQ(lines[quiet], "midi: none");
  // Rows 0 to 4 came with the clocks, row 5 a clock after the last; no more until the hold.
  EXPECT_NE(beforeScreen.find(" 90 22 "), std::string::npos) << beforeScreen;
  EXPECT_EQ(beforeScreen.find(" 90 23 "), std::string::npos) << beforeScreen;
  // Back: the rows go on with row 6, and the message says so.
  std::string after;
  for (size_t i = quiet + 1; i < lines.size(); ++i) after += lines[i] + "\n";
  EXPECT_NE(after.find(" 90 23 "), std::string::npos) << after;
  // The playing player's line takes the hold's words away.
  EXPECT_EQ(after.find("No MIDI clock"), std::string::npos);
}

// Following, but before any clock has come, the interrupts keep the editor's own rate (the
// clock out, on as well, sends one each at speed 6), 32768 / 1193182 s apart.
TEST(EditorClockFollow, BeforeAnyClockTheTimerKeepsTheEditorsRate) {
  EditorDrive drive;
  DriveResult result = Session(drive, "midi\ntick 4\nmidi-times\n", {"/MIDI330"},
                               {{"NOTEWRIGHT_SYNC", "in"}, {"NOTEWRIGHT_MIDI_CLOCK", "on"}});
  ASSERT_EQ(result.status, 0) << result.output;
  std::vector<double> times;
  for (const std::string& line : result.Lines())
    if (line.find(" @") != std::string::npos && line.find(": F8") != std::string::npos)
      times.push_back(std::stod(line.substr(line.find(" @") + 2)));
  ASSERT_EQ(times.size(), 4u) << result.dumps;
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_NEAR(times[i] - times[i - 1], 32768e6 / 1193182, 0.002);
}

// With sync off the clock lines change nothing: the stream is the one of a run without them.
TEST(EditorClockFollow, SyncOffTheClockLinesChangeNothing) {
  const std::string play = "key F1\ntick 30\nkey Esc\ntick 5\n";
  EditorDrive drive;
  drive.WriteFile("ROWS.TRK", RowNotesSong().Bytes());
  const std::string load = Menu(0) + "key Enter\n";
  DriveResult plain = Session(drive, load + play + "midi\n");
  DriveResult withClock =
      Session(drive, load + "clocks 30 120\nclock-in FA\n" + play + "clocks 30 120\nmidi\n",
              {"/MIDI330"}, {{"NOTEWRIGHT_SYNC", "internal"}});
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(plain.dumps, withClock.dumps);
  EXPECT_NE(plain.dumps.find(" 90 1E "), std::string::npos) << plain.dumps;
}

}  // namespace
}  // namespace editor::testing
