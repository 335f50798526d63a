// The ports window in the editor program as a user meets it: Shift+P lists the ports the sound
// devices find (in a drive run the embedded synthesizer, in use), Enter remembers the choice,
// and the next start plays where the file says unless NOTEWRIGHT_MIDI_OUT says otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "editor/tests/drive_run.h"
#include "editor/tests/screen_reference.h"

namespace editor::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSnap = "screen\nattrs\n";

// The drive runs' XDG_CONFIG_HOME lies beside their directory.
fs::path PortsFile(const EditorDrive& drive) {
  return fs::path(drive.Directory().string() + ".config") / "notewright" / "ports";
}

std::string Slurp(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(PortsDrive, ShiftPListsTheSynthesizerInUseAndEnterRemembersIt) {
  if (!fs::exists("/usr/share/sounds/sf2/FluidR3_GM.sf2"))
    GTEST_SKIP() << "no SoundFont: the synthesizer is not listed";
  EditorDrive drive;
  DriveResult run = drive.Run("key Space\n" + std::string(kSnap) + "key P\n" + kSnap +
                              "key Enter\n" + kSnap + "key Alt+x\n");
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<Screen> s = Screens(run);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1].Text(23, 9, 30), " MIDI ports of this computer; ");
  EXPECT_EQ(s[1].Text(27, 9, 20), " √ Out synth synth  ");
  EXPECT_EQ(s[1].Attributes(27, 9, 3), "7F7F7F");
  // Enter takes it: the window goes, the message line says so, the file remembers it.
  EXPECT_EQ(s[2].Text(2, 3, 32), "MIDI out: synth                 ");
  for (int y = 4; y < 50; ++y) EXPECT_EQ(s[2].rows[size_t(y)], s[0].rows[size_t(y)]) << y;
  EXPECT_NE(Slurp(PortsFile(drive)).find("\nout=synth\n"), std::string::npos);
}

// The next start: the file's "none" leaves no interface to answer, so start-up ends as it does
// for NOTEWRIGHT_MIDI_OUT=none; the variable set wins over the file.
TEST(PortsDrive, TheNextStartPlaysWhereTheFileSaysUnlessTheVariableSaysOtherwise) {
  EditorDrive drive;
  fs::create_directories(PortsFile(drive).parent_path());
  std::ofstream(PortsFile(drive)) << "out=none\n";
  DriveResult fromFile = drive.Run("key Space\nkey Alt+x\n");
  EXPECT_EQ(fromFile.status, 1);
  EXPECT_NE(fromFile.output.find("Error while initializing MPU401!"), std::string::npos);
  DriveResult fromVariable =
      drive.Run("key Space\nkey Alt+x\n", {"/MIDI330"}, {{"NOTEWRIGHT_MIDI_OUT", "synth"}});
  EXPECT_EQ(fromVariable.status, 0) << fromVariable.output;
}

// A damaged file is passed over at the start and said on the message line.
TEST(PortsDrive, ADamagedFileIsSaidAndPassedOver) {
  EditorDrive drive;
  fs::create_directories(PortsFile(drive).parent_path());
  std::ofstream(PortsFile(drive)) << "out=none\nthis is not a setting\n";
  DriveResult run = drive.Run("key Space\n" + std::string(kSnap) + "key Alt+x\n");
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<Screen> s = Screens(run);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Text(2, 3, 32), "Ports file damaged, not used    ");
}

}  // namespace
}  // namespace editor::testing
