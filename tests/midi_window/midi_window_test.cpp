// The JACK MIDI input through the whole editor program. The real editor runs in a window on an
// X server of its own (xvfb-run), its input NOTEWRIGHT_MIDI_IN=jack:keys:out naming a keyboard
// client of a private jackd; the test types the keys that open the pattern editor into the
// window and plays notes on the keyboard. The soundtrack its journal holds, and the number of
// actions in it, must equal those of a run through the script driver that types the same notes
// as note keys, each after the octave key of its octave: the MIDI notes enter whatever octave
// is set. A table of notes: the range's two ends, an octave's two ends, one in the middle, a
// chord (its first note enters), and a note above B-7 (refused: nothing).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "editor/session/journal_format.h"
#include "tests/support/jack_test_server.h"
#include "tests/support/within.h"

extern char** environ;

namespace {

using testsupport::Within;

namespace fs = std::filesystem;

struct Note {
  std::vector<int> keys;  // MIDI keys played together, the first one first
  const char* typed;      // what the driven run types for it: octave key, note key ("" none)
};
const Note kNotes[] = {
    {{0}, "0a"},          {{11}, "0j"}, {{61}, "5w"}, {{95}, "7j"}, {{96}, ""},  // above B-7
    {{60, 64, 67}, "5a"},
};
// The keys that leave the splash, make a pattern with an order entry, open it in the pattern
// editor and put the cursor on track 0's note.
const char* kOpeningScript =
    "key Space\nkey Shift+Ins\nkey Ctrl+Enter\n"
    "key Right\nkey Right\nkey Right\nkey Right\n";

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

bool Found(const char* program) {
  return !Shell(std::string("command -v ") + program + " 2>/dev/null").empty();
}

// Starts the editor in `directory` with this process's environment and `variables` on top.
pid_t StartEditor(const fs::path& directory, const std::vector<std::string>& variables,
                  const fs::path& output) {
  // A variable of `variables` takes the place of one of the same name: the first of a name is
  // the one a program reads.
  auto named = [](const std::string& a, const std::string& b) {
    return a.substr(0, a.find('=')) == b.substr(0, b.find('='));
  };
  std::vector<std::string> environment = variables;
  for (char** e = environ; *e; ++e) {
    const std::string inherited = *e;
    if (std::none_of(variables.begin(), variables.end(),
                     [&](const std::string& v) { return named(v, inherited); }))
      environment.push_back(inherited);
  }
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = NOTEWRIGHT_EDITOR, option = "/MIDI330";
  char* argv[] = {program.data(), option.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// What the journal of the state directory `state` holds; invalid when there is none yet.
editor::JournalContents Journal(const fs::path& state) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(state / "notewright", error)) {
    std::ifstream file(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
    if (bytes.size() >= editor::kJournalMagicBytes &&
        std::equal(bytes.begin(), bytes.begin() + editor::kJournalMagicBytes,
                   editor::kJournalMagic))
      return editor::ReadJournal(bytes);
  }
  return {};
}

class MidiWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY") || !Found("xdotool") || !Found("xwininfo"))
      GTEST_SKIP() << "needs an X server (DISPLAY), xdotool and xwininfo";
    if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    base = fs::temp_directory_path() / ("nw-midi-window-" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "typed");
    fs::create_directories(base / "played");
  }
  void TearDown() override {
    if (editor > 0) {
      kill(editor, SIGKILL);
      waitpid(editor, nullptr, 0);
    }
    std::error_code ignored;
    if (!HasFailure()) fs::remove_all(base, ignored);
  }
  fs::path base;
  pid_t editor = 0;
};

TEST_F(MidiWindow, KeyboardNotesEnterAsTheirNoteKeysDo) {
  // The reference: the script driver types the notes.
  std::string script = kOpeningScript;
  for (const Note& note : kNotes)
    for (const char* c = note.typed; *c; ++c) script += std::string("key ") + *c + "\n";
  {
    std::ofstream(base / "typed" / "script.txt") << script;
    pid_t driven = StartEditor(base / "typed",
                               {"NOTEWRIGHT_DRIVE=" + (base / "typed" / "script.txt").string(),
                                "XDG_STATE_HOME=" + (base / "typed" / "state").string(),
                                "XDG_CONFIG_HOME=" + (base / "typed").string()},
                               base / "typed" / "output.txt");
    ASSERT_GT(driven, 0);
    int status = 0;
    waitpid(driven, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  editor::JournalContents typed = Journal(base / "typed" / "state");
  ASSERT_TRUE(typed.valid);

  // The real program, with a keyboard on JACK.
  testsupport::JackTestServer server;
  std::string error;
  ASSERT_TRUE(server.Start("nwwindow" + std::to_string(getpid()), 256, error)) << error;
  testsupport::JackReceiver sink;  // where the editor's MIDI goes
  ASSERT_TRUE(sink.OpenWithin("sink", 10)) << "jackd did not come up";
  testsupport::JackSender keys;
  ASSERT_TRUE(keys.Open("keys"));
  const fs::path played = base / "played";
  editor = StartEditor(
      played,
      {"SDL_VIDEODRIVER=x11", "NOTEWRIGHT_AUDIO=sdl", "NOTEWRIGHT_MIDI_OUT=jack:sink:in",
       "NOTEWRIGHT_MIDI_IN=jack:keys:out", "XDG_STATE_HOME=" + (played / "state").string(),
       "XDG_CONFIG_HOME=" + played.string()},
      played / "output.txt");
  ASSERT_GT(editor, 0);
  std::string window;
  ASSERT_TRUE(Within(20, [&] {
    window = Shell("xwininfo -root -tree 2>/dev/null | awk '/\"Notewright\"/ {print $1; exit}'");
    while (!window.empty() && window.back() == '\n') window.pop_back();
    return !window.empty();
  })) << "no window came up";
  // The editor's input client has found the keyboard by its name.
  ASSERT_TRUE(Within(10, [&] { return keys.ConnectedTo("notewright-01:midi_in"); }));
  Within(5, [&] { return !Shell("xdotool windowfocus --sync " + window + " 2>&1").size(); });
  auto type = [&](const char* key) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shell("xdotool key --window " + window + " " + key);
  };
  for (const char* key : {"space", "shift+Insert", "ctrl+Return"}) type(key);
  // The pattern editor is open when the window's title names the octave; the new pattern's
  // action is in the journal.
  ASSERT_TRUE(Within(10, [&] {
    return Shell("xdotool getwindowname " + window).find("Octave") != std::string::npos;
  })) << Shell("xdotool getwindowname " + window);
  ASSERT_GE(Journal(played / "state").records, 2u);
  // The cursor onto track 0's note; a note that came before its keys were handled would be
  // handled first and only sound.
  for (int i = 0; i < 4; ++i) type("Right");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));

  size_t expected = Journal(played / "state").records;
  for (const Note& note : kNotes) {
    for (int key : note.keys) ASSERT_TRUE(keys.Send({0x90, uint8_t(key), 0x60}));
    if (*note.typed) {
      ++expected;
      EXPECT_TRUE(Within(10, [&] { return Journal(played / "state").records >= expected; }))
          << "note " << note.keys[0] << " was not entered";
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    for (int key : note.keys) ASSERT_TRUE(keys.Send({0x80, uint8_t(key), 0x40}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  editor::JournalContents heard = Journal(played / "state");
  ASSERT_TRUE(heard.valid);
  EXPECT_EQ(heard.records, typed.records);
  EXPECT_EQ(heard.records, expected);
  EXPECT_EQ(heard.song.header.bytes, typed.song.header.bytes);
  ASSERT_EQ(heard.song.patterns.size(), typed.song.patterns.size());
  EXPECT_TRUE(heard.song.patterns == typed.song.patterns);
  // The notes are where the typed ones are: track 0, rows 0 to 4.
  ASSERT_GE(typed.song.patterns.size(), 6144u);
  int notes = 0;
  for (uint8_t byte : typed.song.patterns) notes += byte != 0;
  EXPECT_EQ(notes, 5);
}

}  // namespace
