// The start's sound options: the ports window's choice of an earlier run from the ports file,
// unless the environment says otherwise.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "pc/host/host_session.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// No value removes the variable, while an empty string sets it to empty; the cases need both,
// since a variable set to nothing still overrides the file.
void SetOrUnset(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

TEST(SoundOptions, TheRememberedPortsCountUnlessTheEnvironmentSaysOtherwise) {
  // The process id keeps test processes running side by side out of each other's directory;
  // leftovers under the same id are cleared first.
  const fs::path home = fs::temp_directory_path() / ("nw-options-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "notewright");
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::optional<std::string> outVariable, inVariable;
    const char* midiOut;
    const char* midiIn;
  };
  // An unknown output loses only its own line, so the input beside it still counts, but a
  // malformed line voids the whole file, even the good output line before it.
  const Case cases[] = {
      {"no file", std::nullopt, std::nullopt, std::nullopt, "", ""},
      {"the file", "out=jack:fluidsynth:midi_00\nin=alsa:Keys 24:0\n", std::nullopt, std::nullopt,
       "jack:fluidsynth:midi_00", "alsa:Keys 24:0"},
      {"the variables win", "out=jack:fluidsynth:midi_00\nin=alsa:Keys 24:0\n", "none",
       "jack:other", "none", "jack:other"},
      {"set but empty is the synthesizer", "out=jack:fluidsynth:midi_00\n", "", std::nullopt, "",
       ""},
      {"an output this version does not know", "out=midi2:somewhere\nin=alsa:Keys 24:0\n",
       std::nullopt, std::nullopt, "", "alsa:Keys 24:0"},
      {"a damaged file counts for nothing", "out=jack:fluidsynth:midi_00\nrubbish\n", std::nullopt,
       std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a case that has no file would read the one an earlier case wrote.
    fs::remove(home / "notewright" / "ports");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // options are read.
    if (c.file) std::ofstream(home / "notewright" / "ports") << *c.file;
    SetOrUnset("XDG_CONFIG_HOME", home.string());
    SetOrUnset("NOTEWRIGHT_MIDI_OUT", c.outVariable);
    SetOrUnset("NOTEWRIGHT_MIDI_IN", c.inVariable);
    SoundOptions options = SoundOptionsFromEnvironment();
    EXPECT_EQ(options.midiOut, c.midiOut);
    EXPECT_EQ(options.midiIn, c.midiIn);
  }
  // A relative XDG_CONFIG_HOME is passed over for HOME's directory.
  fs::create_directories(home / ".config" / "notewright");
  std::ofstream(home / ".config" / "notewright" / "ports") << "out=alsa:from home\n";
  SetOrUnset("XDG_CONFIG_HOME", std::string("notewright-relative"));
  SetOrUnset("HOME", home.string());
  // A set variable would win over the file and hide which directory was read.
  SetOrUnset("NOTEWRIGHT_MIDI_OUT", std::nullopt);
  EXPECT_EQ(SoundOptionsFromEnvironment().midiOut, "alsa:from home");
  // A failed EXPECT does not leave the test, so the directory is removed then too.
  fs::remove_all(home);
}

}  // namespace
}  // namespace pc
