// The ports file of the configuration directory: where it lives, what counts as one, and the
// writing that keeps what it does not know.
#include "pc/os/user_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace pc {
namespace {

namespace fs = std::filesystem;

// ConfigDirectoryFor takes both values as arguments, so the table covers the cases without
// touching the process's environment.
TEST(UserConfig, TheDirectoryFollowsTheXdgRules) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* directory;
  };
  const Case cases[] = {
      {"/x/config", "/home/u", "/x/config/notewright"},
      {"", "/home/u", "/home/u/.config/notewright"},
      {"relative/config", "/home/u", "/home/u/.config/notewright"},  // counts for nothing
      {"relative", "", ""},
      {"", "not/absolute", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConfigDirectoryFor(c.xdg, c.home), c.directory) << c.xdg << " " << c.home;
}

// Port names hold spaces, colons, brackets and equals signs, so the good texts check that a value
// comes through unaltered. The bad ones have no name before the "=", no "=" at all, or a control
// character.
TEST(UserConfig, ReadsItsTwoSettingsAndRefusesWhatIsNotSuchAText) {
  struct Case {
    std::string text;
    bool good;
    const char* out;
    const char* in;
  };
  const Case cases[] = {
      {"out=synth\nin=jack:a2j:Keys [20] (capture): Keys\n", true, "synth",
       "jack:a2j:Keys [20] (capture): Keys"},
      {"# a comment\n\r\nout=alsa:FLUID Synth (1234):Synth input port (1234:0) 128:0\r\n", true,
       "alsa:FLUID Synth (1234):Synth input port (1234:0) 128:0", ""},
      {"out=jack:x=y\n", true, "jack:x=y", ""},  // only the first = divides
      {"out=a\nout=b\n", true, "b", ""},         // the last word counts
      {"", true, "", ""},
      {"out=synth\nnonsense\n", false, "", ""},
      {"=synth\n", false, "", ""},
      {"out=syn\tth\n", false, "", ""},
  };
  for (const Case& c : cases) {
    PortsConfig config;
    // A good text without an out line must clear this: parsing replaces the settings and does not
    // merge into them.
    config.out = "left over";
    EXPECT_EQ(ParsePortsConfig(c.text, config), c.good) << c.text;
    if (!c.good) continue;
    EXPECT_EQ(config.out, c.out) << c.text;
    EXPECT_EQ(config.in, c.in) << c.text;
  }
}

// Gives each test a fresh directory tree under the system's temporary directory, named by process
// id so that test processes running side by side stay apart.
class UserConfigFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::temp_directory_path() / ("nw-config-" + std::to_string(getpid()));
    // An earlier run with the same process id may have left its tree behind.
    fs::remove_all(base);
    fs::create_directories(base);
    // Neither "deep" nor "notewright" is created here, so the first write has to make two levels.
    directory = (base / "deep" / "notewright").string();
  }
  void TearDown() override {
    // The error_code overloads report a failure here without throwing out of the teardown.
    std::error_code ignored;
    fs::permissions(base, fs::perms::owner_all, ignored);
    fs::remove_all(base, ignored);
  }
  fs::path base;
  std::string directory;
};

// One round trip through the real file: missing at first, then written, then read into a second
// object so that nothing can be carried over in memory.
TEST_F(UserConfigFiles, WritesWhatTheNextReadFindsAndKeepsOtherSettings) {
  PortsConfig config;
  EXPECT_EQ(ReadPortsConfig(directory, config), ConfigRead::Missing);
  config.out = "jack:fluidsynth:midi_00";
  config.in = "alsa:Keys:Keys MIDI 1 24:0";
  config.recordNoteOffs = "cut";
  config.otherLines = {"later=a setting of a later version"};
  ASSERT_EQ(WritePortsConfig(directory, config), 0);
  // The directory was made by the write itself, and must give the group and others no access.
  EXPECT_EQ(fs::status(directory).permissions() & fs::perms::all, fs::perms::owner_all);
  PortsConfig read;
  ASSERT_EQ(ReadPortsConfig(directory, read), ConfigRead::Read);
  EXPECT_EQ(read.out, config.out);
  EXPECT_EQ(read.in, config.in);
  EXPECT_EQ(read.recordNoteOffs, "cut");
  EXPECT_EQ(read.otherLines, config.otherLines);
  // Nothing but the file itself is left in the directory.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(directory)) entries += entry.exists();
  EXPECT_EQ(entries, 1);
}

// The clock switches: clock=on|off and sync=in|internal, each unset unless the file says it;
// a value this version does not know is no setting, kept as the line it was.
TEST(UserConfig, ReadsTheClockSwitches) {
  struct Case {
    const char* text;
    std::optional<bool> clockOut, followClock;
    size_t otherLines;
  };
  // Names and values are matched exactly, case included: "sync=In" is no switch and ends up among
  // the other lines, and the text as a whole still counts as good.
  const Case cases[] = {
      {"clock=on\nsync=in\n", true, true, 0},
      {"clock=off\nsync=internal\n", false, false, 0},
      {"out=synth\n", std::nullopt, std::nullopt, 0},
      {"clock=on\nclock=off\n", false, std::nullopt, 0},  // the last word counts
      {"clock=yes\nsync=out\n", std::nullopt, std::nullopt, 2},
      {"sync=In\n", std::nullopt, std::nullopt, 1},
  };

  for (const Case& c : cases) {
    PortsConfig config;
    ASSERT_TRUE(ParsePortsConfig(c.text, config)) << c.text;
    EXPECT_EQ(config.clockOut, c.clockOut) << c.text;
    EXPECT_EQ(config.followClock, c.followClock) << c.text;
    EXPECT_EQ(config.otherLines.size(), c.otherLines) << c.text;
  }
}

// The two switches get opposite values in each pass, so mixing up one with the other would show.
// The second pass also writes over the file of the first.
TEST_F(UserConfigFiles, TheClockSwitchesGoRoundTheFileBesideThePorts) {
  for (bool on : {true, false}) {
    PortsConfig config;
    config.out = "synth";
    config.clockOut = on;
    config.followClock = !on;
    config.otherLines = {"later=kept"};
    ASSERT_EQ(WritePortsConfig(directory, config), 0);
    PortsConfig read;
    ASSERT_EQ(ReadPortsConfig(directory, read), ConfigRead::Read);
    EXPECT_EQ(read.out, "synth");
    EXPECT_EQ(read.clockOut, std::optional<bool>(on));
    EXPECT_EQ(read.followClock, std::optional<bool>(!on));
    EXPECT_EQ(read.otherLines, config.otherLines);
  }
  // Unset, they are not written.
  PortsConfig plain;
  // Unset is not the same as false: a false clockOut would be written as "clock=off", while an
  // unset one leaves no line.
  plain.out = "synth";
  EXPECT_EQ(PortsConfigText(plain).find("clock="), std::string::npos);
  EXPECT_EQ(PortsConfigText(plain).find("sync="), std::string::npos);
}

// Goes through the failures one after another on the same tree, so each step clears away the
// obstacle of the step before it.
TEST_F(UserConfigFiles, WhatCannotBeReadOrWrittenIsSaid) {
  PortsConfig config;
  config.out = "synth";
  // A file where the directory must be.
  std::ofstream((base / "deep").string()) << "x";
  // mkdir on "deep" says EEXIST, which is passed over; the level below it then fails with ENOTDIR.
  EXPECT_EQ(WritePortsConfig(directory, config), ENOTDIR);
  // For a reader the same obstacle only means that there is no ports file.
  EXPECT_EQ(ReadPortsConfig(directory, config), ConfigRead::Missing);
  EXPECT_EQ(WritePortsConfig("", config), ENOENT);
  fs::remove(base / "deep");
  // A value that would end its line early is never written.
  config.out = "jack:a\nout=none";
  // Written out, this would be two lines, and since the last one counts the next read would find
  // "none" as the output.
  EXPECT_EQ(WritePortsConfig(directory, config), EINVAL);
  // Too large, a zero byte, a directory in the file's place: damaged.
  fs::create_directories(directory);
  const std::string path = directory + "/ports";
  // 70000 bytes exceed the limit of 65536. As one long comment line the text would otherwise
  // parse, so the size alone makes it damaged.
  std::ofstream(path) << std::string(70000, '#');
  EXPECT_EQ(ReadPortsConfig(directory, config), ConfigRead::Damaged);
  // The explicit length of 11 carries the zero byte and the newline after it into the string;
  // without it the literal would end at "synth".
  std::ofstream(path, std::ios::trunc) << std::string("out=synth\0\n", 11);
  EXPECT_EQ(ReadPortsConfig(directory, config), ConfigRead::Damaged);
  // `config.out` still held the refused two-line value before these reads, so this shows that a
  // damaged file empties the settings.
  EXPECT_TRUE(config.out.empty());
  fs::remove(path);
  fs::create_directory(path);
  // stat succeeds on a directory, so this is not Missing; the read then refuses it.
  EXPECT_EQ(ReadPortsConfig(directory, config), ConfigRead::Damaged);
  fs::remove(path);
  // Root passes over permission bits, so the refusal can be seen only as another user.
  if (geteuid() != 0) {
    // Read and search permission let the existing directory be found, but no new file can be
    // created in it.
    fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
    config.out = "synth";
    EXPECT_EQ(WritePortsConfig(directory, config), EACCES);
  }
}

}  // namespace
}  // namespace pc
