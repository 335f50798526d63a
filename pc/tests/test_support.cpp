#include "pc/tests/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pc::test {

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pc-test-XXXXXX").string();
  path_ = mkdtemp(pattern.data()) ? pattern : "";
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteHostFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

std::vector<std::string> HostNames(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

MachineConfig ConfigFor(const std::string& directory) {
  MachineConfig config;
  config.dos.directory = directory;
  config.dos.echoToStdout = false;
  return config;
}

DosResult Create(DosServices& dos, const char* name) {
  DosRequest request;
  request.function = 0x3C;
  request.name = name;
  return dos.Call(request);
}

DosResult Open(DosServices& dos, const char* name, uint8_t mode) {
  DosRequest request;
  request.function = 0x3D;
  request.al = mode;
  request.name = name;
  return dos.Call(request);
}

DosResult Write(DosServices& dos, uint16_t handle, const std::string& bytes) {
  DosRequest request;
  request.function = 0x40;
  request.bx = handle;
  request.cx = uint16_t(bytes.size());
  request.buffer = const_cast<char*>(bytes.data());
  return dos.Call(request);
}

DosResult Close(DosServices& dos, uint16_t handle) {
  DosRequest request;
  request.function = 0x3E;
  request.bx = handle;
  return dos.Call(request);
}

std::vector<DosResult> InChild(const std::function<std::vector<DosResult>()>& work) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::vector<DosResult> results = work();
    for (const DosResult& result : results) {
      if (write(channel[1], &result, sizeof result) != ssize_t(sizeof result)) _exit(2);
    }
    _exit(0);
  }
  close(channel[1]);
  std::vector<DosResult> results;
  DosResult result;
  while (read(channel[0], &result, sizeof result) == ssize_t(sizeof result)) {
    results.push_back(result);
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return results;
}

}  // namespace pc::test
