// The window title's state as the editor hands it over, dumped by the script driver: the
// soundtrack's file name, the mark of unsaved changes, and in the pattern editor the octave and
// the instrument of the track under the cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/tests/menu_drive.h"

namespace editor::testing {
namespace {

using namespace menu_drive;

// A soundtrack whose first two tracks have different instruments: GS items 0 and 33.
TrackBytes TwoInstruments() {
  TrackBytes song = LoopingSong("Two");
  song.Put8(0x553 + 0, 0);
  song.Put8(0x553 + 1, 33);
  return song;
}

struct Step {
  const char* keys;  // script lines
  const char* title;
};

TEST(WindowTitle, FollowsTheFileItsChangesTheOctaveAndTheCursorTrack) {
  const Step steps[] = {
      {"", "UNTITLED.TRK — Notewright"},
      {"key Esc\nkey Enter\nkey Enter\n", "SONG.TRK — Notewright"},  // loaded
      {"key Ctrl+Enter\n", "SONG.TRK — Octave 3 · Grand Piano (Acoustic) — Notewright"},
      // F1 plays the pattern through the player's scratch entry: no change of the user's.
      {"key F1\ntick 3\nkey F1\n", "SONG.TRK — Octave 3 · Grand Piano (Acoustic) — Notewright"},
      {"key 1\n", "• SONG.TRK — Octave 3 · Grand Piano (Acoustic) — Notewright"},  // a digit
      {"key Tab\nkey 5\n", "• SONG.TRK — Octave 5 · Grand Piano (Acoustic) — Notewright"},
      {"key Tab\n", "• SONG.TRK — Octave 5 · Ukulele — Notewright"},  // track 2
      {"key Esc\n", "• SONG.TRK — Notewright"},
      // Saved: the form's three fields, Enter on each.
      {"key Esc\nkey Down\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n", "SONG.TRK — Notewright"},
      // Undone after the save: the soundtrack differs from its file again.
      {"key Ctrl+z\n", "• SONG.TRK — Notewright"},
  };
  std::string script;
  for (const Step& step : steps) script += std::string(step.keys) + "title\n";
  EditorDrive drive;
  drive.WriteFile("SONG.TRK", TwoInstruments().Bytes());
  DriveResult result = Session(drive, script);
  ASSERT_EQ(result.status, 0) << result.output;
  std::vector<std::string> lines = result.Lines();
  ASSERT_EQ(lines.size(), std::size(steps) + 1);
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(lines[i], std::string("title: ") + steps[i].title) << "after step " << i;
  }
}

// The instrument is named as the running instrument set's list names it, without the General
// MIDI list's number; a new pattern's tracks hold instrument 0.
TEST(WindowTitle, NamesTheInstrumentAsTheInstrumentSetsListDoes) {
  const struct {
    const char* option;
    const char* name;
  } sets[] = {{nullptr, "Grand Piano (Acoustic)"},
              {"/GM", "Acoustic Grand Piano"},
              {"/MT32", "Acou Piano 1"}};
  for (const auto& set : sets) {
    SCOPED_TRACE(set.option ? set.option : "GS");
    std::vector<std::string> arguments = {"/MIDI330"};
    if (set.option) arguments.push_back(set.option);
    EditorDrive drive;
    // A new pattern on entry 0, then its pattern editor.
    DriveResult result =
        Session(drive, "key Shift+Ins\nkey Up\nkey Ctrl+Enter\ntitle\n", arguments);
    ASSERT_EQ(result.status, 0) << result.output;
    ASSERT_FALSE(result.Lines().empty());
    EXPECT_EQ(result.Lines()[0],
              std::string("title: • UNTITLED.TRK — Octave 3 · ") + set.name + " — Notewright");
  }
}

}  // namespace
}  // namespace editor::testing
