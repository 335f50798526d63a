/*
 * Gives the tests a temporary host directory, plain file access beside the DOS layer, and one-call
 * wrappers for common DOS requests. A test usually makes a directory, builds a machine from a
 * configuration pointing at it, and compares what DOS reports with what the host holds. Work that
 * changes process-wide state can run in a forked child, whose results return through a pipe.
 */
#include "pc/tests/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pc::test {

// mkdtemp replaces the X's in place, so the pattern must be a writable string. The path is left
// empty if it fails.
ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pc-test-XXXXXX").string();
  path_ = mkdtemp(pattern.data()) ? pattern : "";
}

// A test may have taken away the owner's rights, which would block the removal, so they are
// restored first. The error_code overloads report failure without throwing from the destructor.
ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// The stream is a temporary, closed at the end of the statement, so the bytes are handed to the
// host before the return.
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
  // Directory iteration has no specified order.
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
  request.function = pc::DosFunction::Create;
  request.name = name;
  return dos.Call(request);
}

DosResult Open(DosServices& dos, const char* name, uint8_t mode) {
  DosRequest request;
  request.function = pc::DosFunction::Open;
  request.al = mode;
  request.name = name;
  return dos.Call(request);
}

DosResult Write(DosServices& dos, uint16_t handle, const std::string& bytes) {
  DosRequest request;
  request.function = pc::DosFunction::Write;
  request.bx = handle;
  // CX has 16 bits, so at most 65535 bytes fit; 65536 would be sent as 0.
  request.cx = uint16_t(bytes.size());
  request.buffer = const_cast<char*>(bytes.data());
  return dos.Call(request);
}

DosResult Close(DosServices& dos, uint16_t handle) {
  DosRequest request;
  request.function = pc::DosFunction::Close;
  request.bx = handle;
  return dos.Call(request);
}

namespace {

// Exit codes of the child other than 0; a crash shows as a signal instead.
constexpr int kChildUnprepared = 77;
constexpr int kChildPipeBroken = 78;

}  // namespace

ChildRun InChild(const std::function<bool()>& prepare,
                 const std::function<std::vector<DosResult>()>& work) {
  ChildRun run;
  int channel[2];
  if (pipe(channel) != 0) {
    run.fault = "no pipe to the child";
    return run;
  }
  // Output still buffered would be copied into the child and could appear twice.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    // _exit skips the exit handlers and stream flushes inherited from the parent.
    if (!prepare()) _exit(kChildUnprepared);
    std::vector<DosResult> results = work();
    for (const DosResult& result : results) {
      if (write(channel[1], &result, sizeof result) != ssize_t(sizeof result))
        _exit(kChildPipeBroken);
    }
    _exit(0);
  }
  // While the parent holds a write end, its read never sees end of file.
  close(channel[1]);
  DosResult result;
  // The pipe is drained before waitpid; a child blocked on a full pipe would otherwise never exit.
  while (read(channel[0], &result, sizeof result) == ssize_t(sizeof result)) {
    run.results.push_back(result);
  }
  close(channel[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    run.fault = "the child did not run";
  } else if (WIFSIGNALED(status)) {
    run.fault = std::string("the child was killed by signal ") + strsignal(WTERMSIG(status));
  } else if (!WIFEXITED(status)) {
    run.fault = "the child ended abnormally";
  } else if (WEXITSTATUS(status) == kChildUnprepared) {
    run.outcome = ChildRun::Outcome::kUnprepared;
  } else if (WEXITSTATUS(status) != 0) {
    run.fault = "the child exited with " + std::to_string(WEXITSTATUS(status));
  } else {
    run.outcome = ChildRun::Outcome::kFinished;
  }
  return run;
}

}  // namespace pc::test
