#include "cli/launcher.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "pc/dos_names.h"
#include "pc/host/processes.h"

namespace cli {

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

int RunLauncher(const InstallLayout& layout, const std::vector<std::string>& editorArguments) {
  SetDefaultEnvironment(layout);
  // The batch file's name is matched without regard to case, as DOS names are.
  pc::NameLookup batch = pc::LookUpName(".", kBatchFileName);
  if (!batch.found) return pc::ReplaceProcess(layout.Editor(), editorArguments);
  std::ifstream in(batch.hostName, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  int status = 0;
  for (const BatchCommand& command : ParseBatchFile(text.str())) {
    std::string program = HostProgramFor(layout, command.program);
    if (program.empty()) {
      std::printf("Bad command or file name - %s\n", command.program.c_str());
      std::fflush(stdout);
      continue;
    }
    status = pc::RunAndWait(program, command.arguments);
  }
  return status;
}

}  // namespace cli
