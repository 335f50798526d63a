#include "cli/launcher.h"

#include <dirent.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

extern char** environ;

namespace cli {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  return text;
}

// The batch file's host name in the current directory, matched without regard to case as DOS
// names are; "" when there is none.
std::string FindBatchFile() {
  DIR* directory = opendir(".");
  if (!directory) return "";
  std::string found;
  while (dirent* entry = readdir(directory)) {
    if (Upper(entry->d_name) == Upper(kBatchFileName)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(directory);
  return found;
}

int RunAndWait(const std::string& path, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    std::perror(path.c_str());
    return 127;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

InstallLayout LayoutOfThisProgram(const char* fallback) {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string self = length > 0 ? std::string(buffer, size_t(length)) : std::string(fallback);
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
  std::string name = Upper(program);
  for (const char* suffix : {".EXE", ".COM"}) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, suffix) == 0)
      name.resize(name.size() - 4);
  }
  if (name == "NOTEWR") return layout.Editor();
  if (name == "INTRO" || name == "MEGAEM" || name == "EMUSET") {
    return layout.HelperDirectory() + "/" + name;
  }
  return "";
}

void SetDefaultEnvironment(const InstallLayout& layout) {
  setenv("SOUND", layout.Awe32Directory().c_str(), 0);
  setenv("BLASTER", kDefaultBlaster, 0);
}

int RunLauncher(const InstallLayout& layout, const std::vector<std::string>& editorArguments) {
  SetDefaultEnvironment(layout);
  std::string batch = FindBatchFile();
  if (batch.empty()) {
    std::vector<std::string> argv{layout.Editor()};
    argv.insert(argv.end(), editorArguments.begin(), editorArguments.end());
    std::vector<char*> pointers;
    for (std::string& word : argv) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    execv(layout.Editor().c_str(), pointers.data());
    std::perror(layout.Editor().c_str());
    return 127;
  }
  std::ifstream in(batch, std::ios::binary);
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
    status = RunAndWait(program, command.arguments);
  }
  return status;
}

}  // namespace cli
