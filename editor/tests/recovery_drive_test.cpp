// A soundtrack left unsaved by a run that crashed, was killed or ended without saving comes back
// at the next start, or is kept as a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "editor/tests/drive_run.h"
#include "editor/tests/screen_reference.h"
#include "song/file_check.h"

namespace editor::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOffer = "A soundtrack was not saved when Notewright last ended.";
constexpr const char* kEdits =
    "key Space\nkey Shift+Ins\nkey Shift+Ins\nkey Enter\ntype Verse\nkey Enter\nkey Enter\n";

bool Shows(const DriveResult& run, const std::string& text) {
  return run.dumps.find(text) != std::string::npos;
}

fs::path StateDirectory(const EditorDrive& drive) {
  return drive.Directory().string() + ".state/notewright";
}

TEST(Recovery, AnUnsavedRunThatStoppedIsOfferedBackAndRestored) {
  EditorDrive drive;
  drive.Run(kEdits);  // the script runs out: the process ends without its orderly end
  DriveResult next = drive.Run("key Space\nscreen\nkey y\nscreen\n");
  EXPECT_TRUE(Shows(next, kOffer)) << next.dumps;
  std::vector<std::string> lines = next.Lines();
  ASSERT_GE(lines.size(), 100u);
  // The second screen: the restored structure.
  EXPECT_NE(lines[50 + 6].find("00 Verse"), std::string::npos) << lines[56];
  EXPECT_NE(lines[50 + 7].find("01 Pattern 00"), std::string::npos) << lines[57];
  EXPECT_NE(lines[50 + 44].find("24k"), std::string::npos) << lines[94];
  // Taken back: the start after it offers nothing.
  DriveResult third = drive.Run("key Space\nkey Alt+x\n");
  EXPECT_FALSE(Shows(third, kOffer));
}

TEST(Recovery, ExitWithoutSavingIsOfferedBackToo) {
  EditorDrive drive;
  drive.Run(std::string(kEdits) + "key Alt+x\n");
  DriveResult next = drive.Run("key Space\nscreen\n");
  EXPECT_TRUE(Shows(next, kOffer));
}

TEST(Recovery, NothingIsOfferedAfterARunWithoutChanges) {
  EditorDrive drive;
  drive.Run("key Space\nkey Down\nkey Alt+x\n");
  drive.Run("key Space\n");  // ran out, but changed nothing
  DriveResult next = drive.Run("key Space\nscreen\n");
  EXPECT_FALSE(Shows(next, kOffer));
}

TEST(Recovery, DecliningKeepsTheSoundtrackAsAFileAndSaysWhere) {
  EditorDrive drive;
  drive.Run(kEdits);
  DriveResult next = drive.Run("key Space\nkey n\nscreen\nkey Space\nscreen\n");
  EXPECT_TRUE(Shows(next, "The soundtrack is kept as:"));
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(StateDirectory(drive)))
    if (entry.path().extension() == ".TRK") kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  std::ifstream file(kept[0], std::ios::binary);
  std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
  song::FileScan scan = song::ScanSoundtrackFile(bytes);
  EXPECT_EQ(scan.problem, song::FileProblem::None);
  // A patterns' worth of header and the name the user gave.
  ASSERT_GT(bytes.size(), 12288u);
  // Entry 0 held the second pattern when it was renamed.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[0x53 + 16]), 5), "Verse");
  // The new soundtrack stays empty, and the journal of the declined run is gone.
  std::vector<std::string> lines = next.Lines();
  ASSERT_GE(lines.size(), 100u);
  EXPECT_NE(lines[50 + 6].find("00 Stop!"), std::string::npos);
  EXPECT_FALSE(Shows(drive.Run("key Space\nscreen\n"), kOffer));
}

// The program as a user meets it: a journal it cannot read is named in the box and kept aside;
// Alt+X in the offer ends the program and the offer comes again at the next start.
TEST(Recovery, AnUnreadableJournalIsNamedAndKeptAndAltXInTheOfferKeepsTheJournal) {
  EditorDrive drive;
  fs::create_directories(StateDirectory(drive));
  fs::path unreadable = StateDirectory(drive) / "run-1-2-3.journal";
  std::ofstream(unreadable) << "NWJOURN1 and nothing a reader can use";
  DriveResult run = drive.Run("key Space\nscreen\nkey Space\nkey Alt+x\n");
  EXPECT_TRUE(Shows(run, "A journal that Notewright cannot read is kept as:")) << run.dumps;
  // The path's lines inside the box, joined: a long one is broken across them.
  std::vector<std::string> lines = run.Lines();
  ASSERT_GE(lines.size(), 50u);
  std::string path;
  for (int row = 27; lines[size_t(row)].find("╚") == std::string::npos; ++row) {
    std::string inside = lines[size_t(row)].substr(lines[size_t(row)].find("║") + 3);
    inside = inside.substr(0, inside.find("║"));
    size_t first = inside.find_first_not_of(' ');
    path += inside.substr(first, inside.find_last_not_of(' ') + 1 - first);
  }
  EXPECT_NE(path.find("/notewright/damaged-run-1-2-3.journal"), std::string::npos) << path;
  EXPECT_FALSE(fs::exists(unreadable));
  EXPECT_TRUE(fs::exists(StateDirectory(drive) / "damaged-run-1-2-3.journal"));

  drive.Run(kEdits);
  DriveResult ended = drive.Run("key Space\nscreen\nkey Alt+x\n");
  EXPECT_TRUE(Shows(ended, kOffer));
  EXPECT_EQ(ended.status, 0);
  EXPECT_NE(ended.output.find("Amber Quarry"), std::string::npos) << "the farewell: an orderly end";
  EXPECT_TRUE(Shows(drive.Run("key Space\nscreen\nkey y\n"), kOffer));
}

// The session's edits: new patterns and digits typed on entry 0, so that entry 0 and the song's
// size change with almost every key.
std::string Edit(int i) {
  return i % 5 == 0 ? "key Shift+Ins\n"
                    : "key " + std::string(1, "0123456789abcdef"[i % 16]) + "\n";
}

// The eight structure entries on screen and the size, as the structure view and the info box
// show them.
std::string Shown(const std::vector<std::string>& lines, size_t screen) {
  std::string shown;
  for (int row = 6; row <= 13; ++row) shown += lines.at(screen * 50 + size_t(row)) + "|";
  return shown + lines.at(screen * 50 + 44);
}

// The screen after the session's first `edits` edits, from a run of its own.
std::string AfterEdits(int edits) {
  EditorDrive drive;
  std::string script = "key Space\n";
  for (int i = 0; i < edits; ++i) script += Edit(i);
  DriveResult run = drive.Run(script + "screen\n");
  return Shown(run.Lines(), 0);
}

// A scripted session killed at random moments, a hundred times: every restart offers the
// soundtrack back, and it is the one the session showed last, or the one its next key made.
TEST(Recovery, AKilledSessionComesBackAsItWasAtTheKill) {
  constexpr int kEdits = 400;
  EditorDrive drive;
  std::string script = "key Space\n";
  for (int i = 0; i < kEdits; ++i) script += Edit(i) + "tick 30\nscreen\n";
  fs::path scriptPath = drive.Directory().string() + ".kill.script";
  fs::path dumpPath = drive.Directory().string() + ".kill.dumps";
  std::ofstream(scriptPath) << script;

  std::mt19937 random(77);
  constexpr int kKills = 100;
  for (int kill = 0; kill < kKills; ++kill) {
    std::string state = "XDG_STATE_HOME=" + drive.Directory().string() + ".state";
    std::string driveVar = "NOTEWRIGHT_DRIVE=" + scriptPath.string();
    std::string outVar = "NOTEWRIGHT_DRIVE_OUT=" + dumpPath.string();
    std::string video = "SDL_VIDEODRIVER=dummy", audio = "SDL_AUDIODRIVER=dummy";
    std::vector<char*> envp{state.data(), driveVar.data(), outVar.data(),
                            video.data(), audio.data(),    nullptr};
    std::string program = NOTEWRIGHT_EDITOR, option = "/MIDI330";
    std::vector<char*> argv{program.data(), option.data(), nullptr};
    // A session killed before it opened its dump file must not be judged by the last one's.
    fs::remove(dumpPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, drive.Directory().c_str());
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Half the kills come at any moment from the start; the other half once the session has
    // shown its first edit, however slow the machine is today.
    bool afterFirstEdit = kill % 2 == 1;
    if (afterFirstEdit) {
      auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < giveUp &&
             (!fs::exists(dumpPath) || fs::file_size(dumpPath) < 50 * 81)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 80));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 150));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    std::ifstream dumps(dumpPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(dumps, line);) lines.push_back(line);
    size_t screens = lines.size() / 50;  // whole screens: one after each edit

    DriveResult next = drive.Run("key Space\nscreen\nkey y\nscreen\nkey Alt+x\n");
    if (!Shows(next, kOffer)) {
      // Nothing to offer only when the session had changed nothing yet.
      EXPECT_EQ(screens, 0u) << "kill " << kill;
      EXPECT_FALSE(afterFirstEdit) << "kill " << kill;
      continue;
    }
    std::string restored = Shown(next.Lines(), 1);
    if (screens == 0 || restored != Shown(lines, screens - 1)) {
      ASSERT_LT(screens, size_t(kEdits)) << "kill " << kill;
      EXPECT_EQ(restored, AfterEdits(int(screens) + 1)) << "kill " << kill << " after " << screens;
    }
    // The restart changed nothing but kept the restored soundtrack unsaved; start afresh.
    fs::remove_all(StateDirectory(drive));
  }
}

}  // namespace
}  // namespace editor::testing
