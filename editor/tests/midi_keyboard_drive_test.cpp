// A MIDI keyboard as a user meets it, through the script driver's midi-in lines: in the pattern
// editor a note leaves the screen and the journal on disk exactly as its note key does; in the
// structure editor it only sounds, on channel 1, whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/tests/drive_run.h"

namespace editor::testing {
namespace {

namespace fs = std::filesystem;

// A new pattern, its editor, the cursor on the note place of track 2.
constexpr const char* kAtNote = "key Space\nkey Shift+Ins\nkey Ctrl+Enter\nkey Tab\n";

struct Left {
  std::string dumps;
  std::vector<std::string> journals;  // the bytes of each journal the run left
};

Left RunAndKeep(const std::string& script) {
  EditorDrive drive;
  DriveResult run = drive.Run(script);
  EXPECT_EQ(run.status, 0) << run.output;
  Left left{run.dumps, {}};
  fs::path state = drive.Directory().string() + ".state/notewright";
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(state, ignored)) {
    if (entry.path().extension() != ".journal") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    left.journals.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
  }
  return left;
}

// C-3 and D#-5 typed (octave 3, then 5) and played at octave 3: the screens after each, the
// MIDI bytes and the journal are the same.
TEST(MidiKeyboardDrive, NotesLeaveTheScreenAndTheJournalAsTheirKeysDo) {
  Left typed = RunAndKeep(std::string(kAtNote) + "key a\nscreen\nkey 5\nkey e\nscreen\nmidi\n");
  Left played = RunAndKeep(std::string(kAtNote) +
                           "midi-in 90 24 40\nscreen\nmidi-in 80 24 00\nkey 5\nmidi-in 90 3F 40\n"
                           "screen\nmidi\n");
  ASSERT_EQ(typed.journals.size(), 1u);
  ASSERT_NE(typed.dumps.find("C-3"), std::string::npos);
  ASSERT_NE(typed.dumps.find("D#5"), std::string::npos);
  EXPECT_EQ(played.journals, typed.journals);
  // The note-off of the first note ends its preview where the key's went on to the next one.
  std::string typedDumps = typed.dumps, playedDumps = played.dumps;
  EXPECT_NE(playedDumps.find("80 24 7F"), std::string::npos) << playedDumps;
  EXPECT_EQ(playedDumps.substr(0, playedDumps.find("\n0: ")),
            typedDumps.substr(0, typedDumps.find("\n0: ")));
}

// The last computer key was let go long ago: the MIDI note's preview is the keyboard's, and
// only its note-off ends it, however many interrupts pass.
TEST(MidiKeyboardDrive, OnlyTheNoteOffEndsTheMidiNotesPreview) {
  EditorDrive drive;
  DriveResult run = drive.Run(std::string(kAtNote) +
                              "down a\nup a\ntick 1\nmidi\nmidi-in 90 3C 40\ntick 40\nmidi\n"
                              "midi-in 80 3C 00\nmidi\n");
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> lines = run.Lines();
  ASSERT_GE(lines.size(), 3u) << run.dumps;
  // The MIDI note's preview, and nothing more for 40 interrupts; then its release.
  EXPECT_EQ(lines[lines.size() - 3].substr(lines[lines.size() - 3].size() - 8), "90 3C 68");
  EXPECT_EQ(lines[lines.size() - 2], "41: 80 3C 7F");
}

// Ctrl+R arms live recording in the cell mode; the window title says so there, and only there.
TEST(MidiKeyboardDrive, TheTitleSaysWhenRecordingIsArmed) {
  EditorDrive drive;
  DriveResult run = drive.Run(std::string(kAtNote) +
                              "title\nkey Ctrl+r\ntitle\nkey Esc\ntitle\nkey Ctrl+Enter\ntitle\n"
                              "key Ctrl+r\ntitle\n");
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> titles;
  for (const std::string& line : run.Lines())
    if (line.rfind("title: ", 0) == 0) titles.push_back(line);
  ASSERT_EQ(titles.size(), 5u) << run.dumps;
  EXPECT_EQ(titles[0].find("Recording"), std::string::npos) << titles[0];
  EXPECT_NE(titles[1].find("Octave 3 \u00B7 Grand Piano (Acoustic) \u00B7 Recording \u2014"),
            std::string::npos)
      << titles[1];
  EXPECT_EQ(titles[2].find("Recording"), std::string::npos) << titles[2];  // structure editor
  EXPECT_NE(titles[3].find("Recording"), std::string::npos) << titles[3];  // back, still armed
  EXPECT_EQ(titles[4].find("Recording"), std::string::npos) << titles[4];  // disarmed
}

// In the structure editor a note sounds on channel 1 as it came, and nothing is entered.
TEST(MidiKeyboardDrive, InTheStructureEditorNotesSoundOnChannelOne) {
  EditorDrive drive;
  DriveResult run = drive.Run(
      "key Space\nmidi\ntick 2\nmidi-in 95 40 50\nmidi-in E5 00 60\ntick 3\nmidi-in 85 40 10\n"
      "midi\n");
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> lines = run.Lines();
  ASSERT_GE(lines.size(), 4u) << run.dumps;
  EXPECT_EQ(lines[lines.size() - 3], "2: 90 40 50 E0 00 60");
  EXPECT_EQ(lines[lines.size() - 2], "5: 80 40 40");
}

}  // namespace
}  // namespace editor::testing
