// The soundtrack the launcher names is in the editor when its structure editor first shows, and
// a saved soundtrack is nothing the next start offers back.
#include <gtest/gtest.h>

#include "editor/tests/menu_drive.h"
#include "editor/tests/track_bytes.h"

namespace editor::testing {
namespace {

using menu_drive::Dump;
using menu_drive::ScreenHas;
using menu_drive::Session;

// One empty pattern named "Opening", played twice.
std::string TwoEntrySoundtrack() {
  LocalDate today = Today();
  TrackBytes file = FreshSoundtrack(today.year, today.month, today.day);
  file.PutText(0x53, 16, "Opening");
  file.Put8(0x453, 0);
  file.Put8(0x454, 0);
  file.Put8(0x455, 0xFF);
  file.AddPattern(Zeros(6144));
  return file.Bytes();
}

TEST(StartupSong, TheLaunchersSoundtrackIsLoadedBeforeTheFirstScreen) {
  EditorDrive drive;
  drive.WriteFile("SONG.TRK", TwoEntrySoundtrack());
  DriveResult run = Session(drive, "screen\n", {"/MIDI330"}, {{"NOTEWRIGHT_SONG", "SONG"}});
  std::vector<std::string> screen = Dump(run, 0);
  EXPECT_TRUE(ScreenHas(screen, "00 Opening")) << run.dumps;
  EXPECT_TRUE(ScreenHas(screen, "01 Opening"));
  EXPECT_TRUE(ScreenHas(screen, "02 Stop!"));
  EXPECT_TRUE(ScreenHas(screen, "\"SONG    \"  18k"));
}

TEST(StartupSong, ARefusedSoundtrackShowsItsMessageAndTheEmptySong) {
  EditorDrive drive;
  drive.WriteFile("SONG.TRK", "not a soundtrack at all");
  DriveResult run =
      Session(drive, "screen\nkey Space\nscreen\n", {"/MIDI330"}, {{"NOTEWRIGHT_SONG", "SONG"}});
  EXPECT_TRUE(ScreenHas(Dump(run, 0), "Not a soundtrack file!")) << run.dumps;
  EXPECT_TRUE(ScreenHas(Dump(run, 1), "00 Stop!"));
}

TEST(StartupSong, ASoundtrackLoadedAndLeftUnchangedIsNotOfferedBack) {
  EditorDrive drive;
  drive.WriteFile("SONG.TRK", TwoEntrySoundtrack());
  Session(drive, "key Down\n", {"/MIDI330"}, {{"NOTEWRIGHT_SONG", "SONG"}});
  DriveResult next = Session(drive, "screen\n");
  EXPECT_FALSE(ScreenHas(Dump(next, 0), "was not saved"));
}

TEST(StartupSong, ASavedSoundtrackIsNotOfferedBackButLaterChangesAre) {
  EditorDrive drive;
  // Two new patterns, then the menu's Save Soundtrack with the form's defaults.
  const std::string edits = "key Shift+Ins\nkey Shift+Ins\n";
  const std::string save = "key Esc\nkey Down\nkey Enter\n" + menu_drive::Repeat("key Enter\n", 3);
  Session(drive, edits + save);
  ASSERT_FALSE(drive.ReadFile("UNTITLED.TRK").empty());
  EXPECT_FALSE(ScreenHas(Dump(Session(drive, "screen\n"), 0), "was not saved"));

  Session(drive, edits + save + "key Ins\n");
  EXPECT_TRUE(ScreenHas(Dump(Session(drive, "screen\n"), 0), "was not saved"));
}

}  // namespace
}  // namespace editor::testing
