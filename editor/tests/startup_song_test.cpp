// The soundtrack the launcher names: loaded at start-up through the load dialog's loader, or
// left alone with the empty song when the loader refuses it or the name is not a plain one.
#include "editor/session/startup_song.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "editor/editor.h"
#include "editor/session/startup.h"
#include "pc/dos_api/dos_calls.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

// SetUp saves a genuine two-pattern soundtrack through one editor, and Start then loads it through
// another on a new machine, so the calls of Start within a test share only the directory and the
// file in it.
class StartupSongTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files;
    // clearing the directory first drops whatever an earlier run left under the same id.
    dir_ = fs::temp_directory_path() / ("nw-startup-song-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // A two-pattern song written by the real save path, titled so that its load shows.
    pc::MachineConfig config;
    config.dos.directory = dir_.string();
    config.dos.echoToStdout = false;
    pc::Machine machine(config);
    Editor writer(machine);
    Shrink(machine);
    NewSong(writer);
    for (int p = 0; p < 2; ++p) {
      // A fatal failure here only leaves SetUp, but googletest then skips the test body and still
      // runs TearDown.
      ASSERT_FALSE(
          song::AllocatePattern(writer.soundtrack, writer.toolkit.Guard(), machine.memory).failed);
    }
    song::SongHeader::SetPadded(writer.soundtrack.header.title(), song::header::kTitleSize,
                                "Harbour Lights");
    writer.soundtrack.fileName.SetBase("SONG");
    ASSERT_FALSE(song::SaveSoundtrack(writer.soundtrack, machine.memory, writer.toolkit.Guard(),
                                      writer.midiMode, {})
                     .failed);
    std::ifstream in(dir_ / "SONG.TRK", std::ios::binary);
    saved_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Two pattern blocks of 6144 bytes make 12288, and the header comes on top, so a file no
    // larger than that is missing something.
    ASSERT_GT(saved_.size(), 12288u);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Cuts the program's own memory block down to its image, as a DOS program does to leave memory
  // for later allocations. Both users call it before NewSong.
  static void Shrink(pc::Machine& machine) {
    pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs);
  }

  struct Outcome {
    bool loaded = false;
    // Stays empty when the hook never calls back, which tells a name that was ignored from a file
    // that was refused.
    std::optional<song::LoadResult> shown;
    int patternCount = -1;
    std::string title;
    std::string fileName;
  };

  // Start-up's NewSong, then the hook, with `variable` in the program's environment.
  Outcome Start(const std::optional<std::string>& variable) {
    pc::MachineConfig config;
    config.dos.directory = dir_.string();
    config.dos.echoToStdout = false;
    if (variable) config.dos.environment = {"NOTEWRIGHT_SONG=" + *variable};
    pc::Machine machine(config);
    Editor editor(machine);
    Shrink(machine);
    NewSong(editor);
    Outcome outcome;
    outcome.loaded =
        LoadStartupSong(editor, [&](const song::LoadResult& result) { outcome.shown = result; });
    outcome.patternCount = editor.soundtrack.header.patternCount();
    const uint8_t* title = editor.soundtrack.header.title();
    outcome.title.assign(title, title + song::header::kTitleSize);
    // Drops the padding: "Harbour Lights" comes back without its trailing spaces. For a title of
    // spaces alone the search gives npos, and adding 1 wraps to 0, so the whole string is erased.
    outcome.title.erase(outcome.title.find_last_not_of(' ') + 1);
    outcome.fileName = std::string(editor.soundtrack.fileName.Text());
    return outcome;
  }

  fs::path dir_;
  // The intact file as bytes, from which a test can write a damaged one.
  std::vector<uint8_t> saved_;
};

TEST_F(StartupSongTest, NamedSoundtrackIsLoadedAndNamed) {
  // The file on disk is SONG.TRK in both rounds, so the lower-case round shows that the lookup
  // ignores case while the editor keeps the name as it was typed.
  for (const char* name : {"SONG", "song"}) {
    SCOPED_TRACE(name);
    Outcome outcome = Start(std::string(name));
    EXPECT_TRUE(outcome.loaded);
    ASSERT_TRUE(outcome.shown);
    EXPECT_FALSE(outcome.shown->failed);
    EXPECT_TRUE(outcome.shown->gmModeMatches);
    EXPECT_EQ(outcome.patternCount, 2);
    EXPECT_EQ(outcome.title, "Harbour Lights");
    EXPECT_EQ(outcome.fileName.substr(0, 4), std::string(name));
  }
}

TEST_F(StartupSongTest, RefusedFileLeavesTheEmptySongAndShowsTheLoadersMessage) {
  // Writes all but the last five bytes. The stream is a temporary, so it is flushed and closed at
  // the end of this statement, before Start opens the file.
  std::ofstream(dir_ / "SONG.TRK", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(saved_.data()), std::streamsize(saved_.size() - 5));
  Outcome outcome = Start(std::string("SONG"));
  EXPECT_FALSE(outcome.loaded);
  ASSERT_TRUE(outcome.shown);
  EXPECT_EQ(outcome.shown->status, song::LoadStatus::Refused);
  EXPECT_EQ(outcome.shown->message, " Soundtrack file is damaged!");
  EXPECT_EQ(outcome.patternCount, 0);
  EXPECT_EQ(outcome.title, "Untitled");
  EXPECT_EQ(outcome.fileName, "UNTITLED.TRK");
}

// Only a plain base name in the current directory is ever opened; anything else is the empty
// song, without a box.
TEST_F(StartupSongTest, NamesThatAreNotPlainBaseNamesAreIgnored) {
  // With a valid soundtrack in the subdirectory as well, "sub/SONG" names a file that exists, so
  // it can only be turned down for its form.
  fs::create_directories(dir_ / "sub");
  fs::copy_file(dir_ / "SONG.TRK", dir_ / "sub" / "SONG.TRK");
  for (std::optional<std::string> variable :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("sub/SONG"), std::optional<std::string>("..\\SONG"),
        std::optional<std::string>("SONG.TRK"), std::optional<std::string>("C:SONG"),
        std::optional<std::string>("LONGERSONG")}) {
    SCOPED_TRACE(variable.value_or("(unset)"));
    Outcome outcome = Start(variable);
    EXPECT_FALSE(outcome.loaded);
    EXPECT_FALSE(outcome.shown);
    EXPECT_EQ(outcome.patternCount, 0);
  }
}

}  // namespace
}  // namespace editor
