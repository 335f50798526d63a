#include "cli/launcher.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "editor/session/startup_song.h"
#include "pc/dos_names.h"
#include "pc/os/console.h"
#include "pc/os/host_files.h"
#include "pc/os/processes.h"

namespace cli {
namespace {

// A batch file of the setup's is a few lines; anything near this is no batch file.
constexpr size_t kMaxBatchFileBytes = 1 << 20;

}  // namespace

InstallLayout LayoutOfThisProgram(const char* fallback) {
  std::string self = pc::ThisExecutablePath(fallback);
  std::string bin = self.substr(0, self.rfind('/') == std::string::npos ? 0 : self.rfind('/'));
  if (bin.empty()) bin = ".";
  std::string prefix = bin.substr(0, bin.rfind('/') == std::string::npos ? 0 : bin.rfind('/'));
  if (prefix.empty()) prefix = bin + "/..";
  return InstallLayout{prefix};
}

std::vector<BatchCommand> ParseBatchFile(const std::string& text) {
  std::vector<BatchCommand> commands;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    if (line[start] == '@') ++start;
    std::istringstream words(line.substr(start));
    BatchCommand command;
    if (!(words >> command.program)) continue;
    for (std::string word; words >> word;) command.arguments.push_back(word);
    commands.push_back(command);
  }
  return commands;
}

std::string HostProgramFor(const InstallLayout& layout, const std::string& program) {
  std::string name = program;
  for (const char* suffix : {".EXE", ".COM"}) {
    if (name.size() > 4 && pc::SameNameIgnoringCase(name.substr(name.size() - 4), suffix))
      name.resize(name.size() - 4);
  }
  if (pc::SameNameIgnoringCase(name, "NOTEWR")) return layout.Editor();
  for (const char* helper : {"INTRO", "MEGAEM", "EMUSET"}) {
    if (pc::SameNameIgnoringCase(name, helper)) return layout.HelperDirectory() + "/" + helper;
  }
  return "";
}

void SetDefaultEnvironment(const InstallLayout& layout) {
  pc::SetEnvironmentDefault("SOUND", layout.Awe32Directory());
  pc::SetEnvironmentDefault("BLASTER", kDefaultBlaster);
}

bool PrepareStartupSong(const std::string& path, StartupSong& song, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code failure;
  fs::file_status status = fs::status(path, failure);
  if (!fs::exists(status)) {
    error = "cannot open " + path + ": " +
            (failure ? failure.message() : std::string("No such file or directory"));
    return false;
  }
  if (!fs::is_regular_file(status)) {
    error = "cannot open " + path + ": " +
            (fs::is_directory(status) ? "it is a directory" : "it is not a regular file");
    return false;
  }
  fs::path absolute = fs::absolute(path, failure);
  std::string name = absolute.filename().string();
  std::array<char, 11> dosName{};
  if (!pc::ToDirectoryName(name, dosName) || std::string(dosName.data() + 8, 3) != "TRK") {
    error = "cannot open " + path +
            " in the editor: its file dialogs use DOS names, up to eight letters or digits "
            "and .TRK (rename it, or use the commands: notewright --help)";
    return false;
  }
  song.directory = absolute.parent_path().string();
  song.dosBase = std::string(dosName.data(), 8);
  song.dosBase.erase(song.dosBase.find_last_not_of(' ') + 1);
  // The editor finds SONG.TRK by an exact name first, then ignoring case: make sure that is
  // this very file.
  pc::NameLookup found = pc::LookUpName(song.directory, song.dosBase + ".TRK");
  if (!found.found || found.hostName != name) {
    error = "cannot open " + path + " in the editor: its directory also holds " + found.hostName +
            ", which the editor would load instead";
    return false;
  }
  return true;
}

int RunLauncher(const InstallLayout& layout, const std::vector<std::string>& editorArguments,
                const StartupSong* song) {
  SetDefaultEnvironment(layout);
  // The batch file's name is matched without regard to case, as DOS names are. It is the one of
  // the directory the launcher was started in, even when a soundtrack elsewhere is opened.
  pc::NameLookup batch = pc::LookUpName(".", kBatchFileName);
  std::vector<uint8_t> text;
  if (batch.found) {
    // Read as any input is: a directory, a FIFO or a device by that name is refused with the
    // reason, instead of reading as an empty batch or waiting for a writer.
    std::string error;
    if (!pc::ReadRegularFile(batch.hostName, kMaxBatchFileBytes, text, error)) {
      std::fprintf(stderr, "notewright: %s\n", error.c_str());
      return 1;
    }
  }
  // A name inherited from an editor's DOS shell must not open that song again.
  pc::UnsetEnvironment(editor::kStartupSongVariable);
  if (song) {
    std::error_code failure;
    std::filesystem::current_path(song->directory, failure);
    if (failure) {
      std::fprintf(stderr, "notewright: cannot go into %s: %s\n", song->directory.c_str(),
                   failure.message().c_str());
      return 1;
    }
    pc::SetEnvironment(editor::kStartupSongVariable, song->dosBase);
  }
  if (!batch.found) return pc::ReplaceProcess(layout.Editor(), editorArguments);
  int status = 0;
  for (const BatchCommand& command : ParseBatchFile(std::string(text.begin(), text.end()))) {
    std::string program = HostProgramFor(layout, command.program);
    if (program.empty()) {
      std::printf("Bad command or file name - %s\n", command.program.c_str());
      std::fflush(stdout);
      continue;
    }
    status = pc::RunAndWait(program, command.arguments);
    // Ctrl+C while a program of the batch ran ends the batch, as the shell would.
    if (pc::InterruptRequested()) return pc::InterruptExitStatus();
  }
  return status;
}

}  // namespace cli
