// The load and save dialogs as a user meets them, through the script driver in a directory of
// the test's own: the file list, refused files, the mode warning and the files written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/tests/menu_drive.h"

namespace editor::testing {
namespace {

using namespace menu_drive;

// The list's rows 24 to 31, columns 32 to 49: the name, two blanks, the size in eight columns.
std::string ListRow(const std::string& name, unsigned size) {
  char text[32];
  std::snprintf(text, sizeof text, "%-8s  %8u", name.c_str(), size);
  return text;
}

TEST(LoadDialog, TwelveSoundtracksScrollByEightAndEnd) {
  EditorDrive drive;
  auto name = [](int i) {
    char text[16];
    std::snprintf(text, sizeof text, "SONG%02d", i);
    return std::string(text);
  };
  auto size = [](int i) { return unsigned(1000 * i + 7); };
  for (int i = 12; i >= 1; --i) drive.WriteFile(name(i) + ".TRK", std::string(size(i), 'x'));

  DriveResult result = Session(drive, Menu(0) +
                                          "screen\nattrs\n"
                                          "key End\n"
                                          "screen\nattrs\n"
                                          "key PgUp\n"
                                          "screen\nattrs\n"
                                          "key Esc\n");
  ASSERT_EQ(result.status, 0);
  struct View {
    int top, bar;
  };
  const View views[] = {{1, 0}, {5, 7}, {4, 0}};  // first soundtrack shown, bar row
  for (int v = 0; v < 3; ++v) {
    std::vector<std::string> screen = Dump(result, 2 * v);
    std::vector<std::string> attrs = Dump(result, 2 * v + 1);
    EXPECT_EQ(Text(screen[22], 31, 19), " Filename      Size");
    for (int k = 0; k < 8; ++k) {
      int song = views[v].top + k;
      EXPECT_EQ(Text(screen[24 + k], 32, 18), ListRow(name(song), size(song)))
          << "view " << v << ", row " << k;
      std::string expected = k == views[v].bar
                                 ? Repeat("1F", 18)
                                 : Repeat("0E", 8) + Repeat("00", 2) + Repeat("0E", 8);
      EXPECT_EQ(Attrs(attrs[24 + k], 32, 18), expected) << "view " << v << ", row " << k;
    }
  }
}

TEST(LoadDialog, AnEmptyFileIsListedWithItsSizeInvisible) {
  EditorDrive drive;
  drive.WriteFile("EMPTY.TRK", "");
  drive.WriteFile("FULL.TRK", "12345");
  drive.WriteFile("NOTES.TXT", "not a soundtrack name");
  DriveResult result = Session(drive, Menu(0) + "key Down\nscreen\nattrs\nkey Esc\n");
  ASSERT_EQ(result.status, 0);
  std::vector<std::string> screen = Dump(result, 0);
  std::vector<std::string> attrs = Dump(result, 1);
  EXPECT_EQ(Text(screen[24], 32, 18), ListRow("EMPTY", 0));
  EXPECT_EQ(Attrs(attrs[24], 42, 8), Repeat("00", 8));  // the "0" black on black
  EXPECT_EQ(Text(screen[25], 32, 18), ListRow("FULL", 5));
  EXPECT_EQ(Attrs(attrs[25], 32, 18), Repeat("1F", 18));
  EXPECT_EQ(Text(screen[26], 32, 18), std::string(18, ' '));  // only the two soundtracks
}

TEST(LoadDialog, NoSoundtrackInTheDirectoryEndsSilently) {
  EditorDrive drive;
  drive.WriteFile("README.TXT", "no soundtrack here");
  DriveResult result = Session(drive, "screen\n" + Menu(0) + "screen\n");
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(Dump(result, 1), Dump(result, 0));
}

struct RefusedFile {
  const char* what;
  std::string bytes;
  const char* message;
};

class RefusedLoad : public ::testing::TestWithParam<RefusedFile> {};

// The loader reads and checks the whole file first: a file it refuses leaves the soundtrack in
// memory as it was, and says why.
TEST_P(RefusedLoad, KeepsTheSoundtrackInMemory) {
  EditorDrive drive;
  drive.WriteFile("KEEP.TRK", LoopingSong("Keep Me").Bytes());
  drive.WriteFile("ZBAD.TRK", GetParam().bytes);
  DriveResult result = Session(drive, Menu(0) + "key Enter\n" +  // KEEP loaded
                                          Menu(0) + "key Down\nkey Enter\n" +
                                          "screen\nkey Space\nscreen\nkey Ctrl+z\nscreen\n");
  ASSERT_EQ(result.status, 0);
  std::vector<std::string> box = Dump(result, 0);
  EXPECT_TRUE(ScreenHas(box, GetParam().message)) << GetParam().what;
  std::vector<std::string> after = Dump(result, 1);
  EXPECT_FALSE(ScreenHas(after, GetParam().message));
  EXPECT_TRUE(ScreenHas(after, "Keep Me"));
  EXPECT_TRUE(ScreenHas(after, "\"KEEP    \""));
  // The refused file was no step of the undo history: Ctrl+Z takes back the load before it.
  std::vector<std::string> undone = Dump(result, 2);
  EXPECT_TRUE(ScreenHas(undone, "MusicTitle: Untitled"));
  EXPECT_FALSE(ScreenHas(undone, "Keep Me"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedLoad,
    ::testing::Values(RefusedFile{"empty", "", " Not a soundtrack file!"},
                      RefusedFile{"cut inside its pattern",
                                  LoopingSong("Cut Short").Bytes().substr(0, 12288 + 4),
                                  " Soundtrack file is damaged!"}),
    [](const ::testing::TestParamInfo<RefusedFile>& info) {
      return info.index == 0 ? std::string("Empty") : std::string("Truncated");
    });

struct ModeCase {
  std::vector<std::string> savedWith, loadedWith;
  bool warns;
};

class ModeMismatch : public ::testing::TestWithParam<ModeCase> {};

std::string ModeCaseName(const ::testing::TestParamInfo<ModeCase>& info) {
  static const char* const kNames[] = {"GmIntoGs", "GsIntoGm", "GmIntoMt32", "GsIntoGs"};
  return kNames[info.index];
}

// Only the GS-or-not mode is compared: a GM soundtrack loads quietly into the MT-32 set.
TEST_P(ModeMismatch, WarnsAfterLoadingASoundtrackOfTheOtherMode) {
  EditorDrive drive;
  ASSERT_EQ(
      Session(drive, Menu(1) + "key Enter\nkey Enter\nkey Enter\n", GetParam().savedWith).status,
      0);
  ASSERT_TRUE(std::filesystem::exists(drive.Directory() / "UNTITLED.TRK"));
  DriveResult result = Session(drive, Menu(0) + "key Enter\nscreen\nattrs\nkey Space\nscreen\n",
                               GetParam().loadedWith);
  ASSERT_EQ(result.status, 0);
  std::vector<std::string> screen = Dump(result, 0);
  std::vector<std::string> attrs = Dump(result, 1);
  const std::vector<std::string> lines = {
      " Currently loaded soundtrack doesn't  ", "   match with the MIDI environment!  ",
      " Maybe it's made on a different card? ", "      Reconfigure Instruments!!!"};
  if (GetParam().warns) {
    EXPECT_EQ(Text(screen[25], 21, 40), "╔" +
                                            std::string("════════════════════════════════════"
                                                        "══") +
                                            "╗");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Text(screen[26 + i], 22, int(lines[i].size())), lines[i]);
    EXPECT_EQ(Attrs(attrs[26], 22, 38), Repeat("4F", 38));
    EXPECT_EQ(Attrs(attrs[28], 22, 38), Repeat("CF", 38));  // blinking
    EXPECT_EQ(Attrs(attrs[29], 22, 31), Repeat("4F", 31));
  } else {
    EXPECT_FALSE(ScreenHas(screen, "Reconfigure Instruments!!!"));
  }
  // Loaded either way; after the key the warning and the list are gone.
  std::vector<std::string> after = Dump(result, 2);
  EXPECT_FALSE(ScreenHas(after, "Reconfigure Instruments!!!"));
  EXPECT_FALSE(ScreenHas(after, " Filename      Size"));
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeMismatch,
                         ::testing::Values(ModeCase{{"/MIDI330", "/GM"}, {"/MIDI330"}, true},
                                           ModeCase{{"/MIDI330"}, {"/MIDI330", "/gm"}, true},
                                           ModeCase{
                                               {"/MIDI330", "/GM"}, {"/MIDI330", "/MT32"}, false},
                                           ModeCase{{"/MIDI330"}, {"/MIDI330"}, false}),
                         ModeCaseName);

struct SaveCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string typing;  // into the form before it is accepted
  std::string file;
  std::string title, composer;
  int gmMode, instrumentSet;
};

class SavedFile : public ::testing::TestWithParam<SaveCase> {};

std::string SaveCaseName(const ::testing::TestParamInfo<SaveCase>& info) {
  static const char* const kNames[] = {"Defaults", "Mt32Set", "TypedFields"};
  return kNames[info.index];
}

// The file holds the header block byte for byte, then the patterns (none in a fresh program).
TEST_P(SavedFile, HoldsTheHeaderAsTheLayoutGivesIt) {
  const SaveCase& c = GetParam();
  EditorDrive drive;
  LocalDate before = Today();
  DriveResult result = Session(drive, Menu(1) + c.typing + "key Enter\n", c.arguments);
  LocalDate after = Today();
  ASSERT_EQ(result.status, 0);

  std::string bytes = drive.ReadFile(c.file);
  ASSERT_EQ(bytes.size(), 12288u) << c.what;
  // Dated with the day the save ran on: that of the session's start or, should it run across
  // midnight, of its end.
  auto expectedOn = [&](const LocalDate& day) {
    TrackBytes expected = FreshSoundtrack(day.year, day.month, day.day);
    expected.PutText(0x0F, 32, c.title);
    expected.PutText(0x2F, 32, c.composer);
    expected.Put16(0x2D53, c.gmMode);
    expected.Put16(0x2D55, c.instrumentSet);
    return expected;
  };
  if (bytes == expectedOn(before).Bytes() || bytes == expectedOn(after).Bytes()) return;
  // Neither: the first byte that differs from the end's day says where.
  TrackBytes expected = expectedOn(after);
  for (size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(uint8_t(bytes[i]), uint8_t(expected.header[i])) << c.what << ", byte " << i;
  }
  ADD_FAILURE() << c.what << ": the file is neither day's";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SavedFile,
    ::testing::Values(
        SaveCase{"the form's defaults",
                 {"/MIDI330"},
                 "key Enter\nkey Enter\n",
                 "UNTITLED.TRK",
                 "Untitled",
                 "Unknown",
                 0,
                 0},
        SaveCase{"the MT-32 set",
                 {"/MIDI330", "/MT32"},
                 "key Enter\nkey Enter\n",
                 "UNTITLED.TRK",
                 "Untitled",
                 "Unknown",
                 1,
                 2},
        SaveCase{"typed fields",
                 {"/MIDI330", "/GM"},
                 "type Mine\nkey Enter\ntype Night Train\nkey Enter\ntype A. Tester\nkey Enter\n",
                 "Mine.TRK",
                 "Night Train",
                 "A. Tester",
                 1,
                 1}),
    SaveCaseName);

// A name DOS would refuse (a blank inside, a second dot, nothing at all) is refused with the
// DOS error box before anything is written.
TEST(SaveDialog, ANameDosRefusesWritesNothing) {
  for (const char* typing : {"type A B\n", "type A.B\n", "key Del\n"}) {
    EditorDrive drive;
    DriveResult result =
        Session(drive, Menu(1) + typing + "key Enter\nkey Enter\nkey Enter\nscreen\n");
    ASSERT_EQ(result.status, 0) << typing;
    EXPECT_TRUE(ScreenHas(Dump(result, 0), " Path not found!")) << typing;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(drive.Directory())) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, 0) << typing;
  }
}

TEST(SaveDialog, EscInTheFormKeepsTheOldTitle) {
  EditorDrive drive;
  DriveResult result = Session(drive, Menu(1) +
                                          "key Down\ntype Changed\nkey Down\n"  // the title stored
                                          "key Esc\n"
                                          "screen\n" +
                                          Menu(0) + "screen\nkey Esc\n");
  ASSERT_EQ(result.status, 0);
  std::vector<std::string> main = Dump(result, 0);
  EXPECT_TRUE(ScreenHas(main, "MusicTitle: Untitled"));
  EXPECT_FALSE(ScreenHas(main, "Changed"));
  // The form opens again with the title of the soundtrack, row 27 from column 33.
  std::vector<std::string> form = Dump(result, 1);
  EXPECT_EQ(Text(form[27], 19, 48), " Music title [Untitled                        ] ");
  EXPECT_FALSE(std::filesystem::exists(drive.Directory() / "UNTITLED.TRK"));
}

// The title and composer given in the save form are one step of the undo history: Ctrl+Z takes
// both back on screen, and the next save writes them back as they were; Ctrl+Y brings them again.
TEST(SaveDialog, UndoTakesBackTheTitleAndComposerTheFormGave) {
  EditorDrive drive;
  DriveResult result =
      Session(drive, Menu(1) + "key Enter\ntype Night Train\nkey Enter\ntype A. Tester\n" +
                         "key Enter\nkey Enter\n"  // saved as UNTITLED.TRK
                         "screen\nkey Ctrl+z\nscreen\n" +
                         Menu(0) +
                         "key Enter\nkey Enter\nkey Enter\nkey Enter\n"  // saved again
                         "key Ctrl+y\nscreen\n");
  ASSERT_EQ(result.status, 0);
  EXPECT_TRUE(ScreenHas(Dump(result, 0), "MusicTitle: Night Train"));
  std::vector<std::string> undone = Dump(result, 1);
  EXPECT_TRUE(ScreenHas(undone, "MusicTitle: Untitled"));
  EXPECT_FALSE(ScreenHas(undone, "A. Tester"));
  std::string bytes = drive.ReadFile("UNTITLED.TRK");
  ASSERT_GE(bytes.size(), 12288u);
  EXPECT_EQ(bytes.substr(0x0F, 8), "Untitled");
  EXPECT_EQ(bytes.substr(0x2F, 7), "Unknown");
  EXPECT_TRUE(ScreenHas(Dump(result, 2), "MusicTitle: Night Train"));
}

// A soundtrack with two patterns (one with an 0xEA byte and short runs), a structure with a
// transpose and a go-to, changed track settings, effect types and reserved bytes.
TrackBytes RichSoundtrack() {
  TrackBytes song = FreshSoundtrack(1994, 5, 6);
  song.Put8(0x0C, 4);
  song.Put8(0x0D, 6);
  song.PutText(0x0F, 32, "Round Trip");
  song.PutText(0x2F, 32, "The Tests");
  song.PutText(0x53, 16, "Intro");
  song.PutText(0x63, 16, "Verse");
  std::string first = std::string("\x11\x22") + "\xEA\xEA" + std::string(1, '\0') + "\x33\x33\x33" +
                      Run(0x44, 4) + Zeros(6144 - 10);
  song.AddPattern(first);
  song.AddPattern(Zeros(128) + Run(49, 64) + Zeros(6144 - 192));
  const int order[] = {0, 1, 1, 0xFE};
  for (int i = 0; i < 4; ++i) song.Put8(0x453 + i, order[i]);
  song.Put8(0x4D5, 0x83);                // entry 2 three semitones down
  song.Put8(0x4D6, 1);                   // the go-to's target
  song.Put8(0x0553 + 32 * 1 + 5, 0xF0);  // pattern 1, track 5: a drum set
  song.Put8(0x0D53 + 32 * 1 + 5, 0x80 | 90);
  song.Put8(0x1553 + 3, 10);
  song.Put8(0x2D57, 0x5A);  // reserved bytes a later version may use
  song.Put8(0x2FFF, 0xA5);
  return song;
}

TEST(SaveAndLoad, ASavedSoundtrackLoadsBackTheSameInAFreshRun) {
  EditorDrive drive;
  TrackBytes hand = RichSoundtrack();
  drive.WriteFile("HAND.TRK", hand.Bytes());
  std::string saveAs = "key Esc\nkey Down\nkey Enter\n";  // the menu's bar is on Load
  // The save dates the file with the day it ran on: the day before the session or the day
  // after it, should the session run across midnight.
  const LocalDate before = Today();
  ASSERT_EQ(Session(drive, Menu(0) + "key Enter\n" + saveAs +
                               "type COPY\nkey Enter\nkey Enter\n"
                               "key Enter\n")
                .status,
            0);
  const LocalDate after = Today();
  std::string copy = drive.ReadFile("COPY.TRK");
  // The same soundtrack, with the date of the save and the saving program's modes (GS).
  ASSERT_EQ(copy.size(), hand.Bytes().size());
  auto datedAs = [&](const std::string& file, const LocalDate& from, const LocalDate& to) {
    bool same = false;
    for (const LocalDate& day : {from, to}) {
      TrackBytes dated = hand;
      dated.PutDate(day.year, day.month, day.day);
      same = same || file == dated.Bytes();
    }
    return same;
  };
  EXPECT_TRUE(datedAs(copy, before, after));

  // COPY sorts before HAND in the list.
  const LocalDate beforeSecond = Today();
  DriveResult second = Session(drive, Menu(0) + "key Enter\nscreen\n" + saveAs +
                                          "type BACK\nkey Enter\nkey Enter\nkey Enter\n");
  const LocalDate afterSecond = Today();
  ASSERT_EQ(second.status, 0);
  std::vector<std::string> screen = Dump(second, 0);
  EXPECT_TRUE(ScreenHas(screen, "MusicTitle: Round Trip"));
  EXPECT_EQ(ReverbShown(screen), "Hall 2          ");
  EXPECT_TRUE(datedAs(drive.ReadFile("BACK.TRK"), beforeSecond, afterSecond));
}

}  // namespace
}  // namespace editor::testing
