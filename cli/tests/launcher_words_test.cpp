// `notewright` without a tool's name: help, the version, typos and soundtracks, as a user types
// them, with the first line each prints and the exit status.
#include "cli/launcher_words.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_song.h"

namespace cli::testing {
namespace {

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

TEST(LauncherWords, CommandLinesAnswerAsALinuxProgramDoes) {
  ScratchDir dir;
  WriteFile(dir / "good.trk", TestSong().Bytes());
  std::filesystem::create_directories(dir / "folder.trk");
  WriteFile(dir / "notes.txt", {'x'});
  const std::string usage = "Usage: notewright [SONG.TRK] [/MIDI3x0] [/GM] [/MT32] [/X]";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // first line of standard output
    std::string err;  // first line of standard error
  } cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"help"}, 0, usage, ""},
      {{"--version"}, 0, std::string("notewright ") + NOTEWRIGHT_VERSION, ""},
      {{"inof", "good.trk"},
       2,
       "",
       "notewright: 'inof' is neither a command nor a soundtrack file"},
      {{"expot"}, 2, "", "notewright: 'expot' is neither a command nor a soundtrack file"},
      {{"--bogus"}, 2, "", "notewright: unknown option '--bogus'"},
      {{"good.trk", "other.trk"},
       2,
       "",
       "notewright: one soundtrack at a time: both good.trk and other.trk are named"},
      {{"missing.trk"}, 1, "", "notewright: cannot open missing.trk: No such file or directory"},
      {{"folder.trk"}, 1, "", "notewright: cannot open folder.trk: it is a directory"},
      {{"notes.txt"},
       1,
       "",
       "notewright: cannot open notes.txt in the editor: its file dialogs use DOS names, up to "
       "eight letters or digits and .TRK (rename it, or use the commands: notewright --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ToolRun run = RunNotewright(c.arguments, dir.Path());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(FirstLine(run.out), c.out);
    EXPECT_EQ(FirstLine(run.err), c.err);
  }
  // A typo close to a command's name gets the name as a hint, and every refusal the way on.
  ToolRun typo = RunNotewright({"inof", "good.trk"}, dir.Path());
  EXPECT_NE(typo.err.find("\nDid you mean 'notewright info'?\nTry 'notewright --help'.\n"),
            std::string::npos)
      << typo.err;
  ToolRun far = RunNotewright({"xyzzy"}, dir.Path());
  EXPECT_EQ(far.err.find("Did you mean"), std::string::npos) << far.err;
}

// --terminal is the launcher's own: it never reaches the editor's DOS command tail, wherever
// it stands, and what follows it is read as before.
TEST(LauncherWords, TerminalOptionIsTakenOutOfTheEditorsWords) {
  struct Case {
    std::vector<std::string> words;
    LauncherAction action;
    bool terminal;
    std::vector<std::string> editorArguments;
  } cases[] = {
      {{"--terminal"}, LauncherAction::Editor, true, {}},
      {{"/GM", "--terminal", "/MIDI330"}, LauncherAction::Editor, true, {"/GM", "/MIDI330"}},
      {{"/GM"}, LauncherAction::Editor, false, {"/GM"}},
      {{"--terminal", "--bogus"}, LauncherAction::Refused, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : c.words[0]);
    LauncherRequest request = ParseLauncherWords(c.words);
    EXPECT_EQ(request.action, c.action);
    if (c.action == LauncherAction::Refused) continue;
    EXPECT_EQ(request.terminal, c.terminal);
    EXPECT_EQ(request.editorArguments, c.editorArguments);
  }
}

}  // namespace
}  // namespace cli::testing
