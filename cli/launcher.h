// The launcher: carries out the batch file the setup wrote (notewrit.bat) or starts the editor.
#pragma once

#include <string>
#include <vector>

#include "cli/install_layout.h"

namespace cli {

inline constexpr const char* kBatchFileName = "notewrit.bat";
inline constexpr const char* kDefaultBlaster = "A220 I5 D1 H5 P330 T6";

struct BatchCommand {
  std::string program;  // as written, e.g. "NOTEWR"
  std::vector<std::string> arguments;
};

// Splits the batch file's lines: "@" (no echo) and CR LF dropped, blank lines skipped.
std::vector<BatchCommand> ParseBatchFile(const std::string& text);

// The host program that a batch line's program name stands for ("" when unknown). Names are
// matched without regard to case, with or without ".EXE" / ".COM".
std::string HostProgramFor(const InstallLayout& layout, const std::string& program);

// Sets SOUND and BLASTER when they are not set, so that a first run takes the AWE32 path.
void SetDefaultEnvironment(const InstallLayout& layout);

// A soundtrack the editor loads at start-up. The editor's file dialogs work in the current
// directory with DOS names, so the launcher goes into the soundtrack's directory and hands the
// editor the name's base in NOTEWRIGHT_SONG.
struct StartupSong {
  std::string directory;  // absolute
  std::string dosBase;    // "SONG": at most eight characters, upper case
};

// Checks `path` for the editor: a regular file (through links) whose name fits DOS's 8.3 with
// the extension TRK, and that the editor's case-blind lookup finds as itself. False with a
// message naming the path.
bool PrepareStartupSong(const std::string& path, StartupSong& song, std::string& error);

// Runs the launcher; returns the exit status (the editor's, when the editor ran). With `song`,
// the editor (and every program the batch file starts) runs in its directory and loads it.
int RunLauncher(const InstallLayout& layout, const std::vector<std::string>& editorArguments,
                const StartupSong* song = nullptr);

}  // namespace cli
